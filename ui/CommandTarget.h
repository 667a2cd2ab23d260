// CCommandTarget: a view that can take routed commands; the frame offers each command to the active one first.
#pragma once

class CCommandTarget {
public:
    virtual ~CCommandTarget() = default;

    // Runs the command; true means handled, so routing stops here.
    virtual bool OnCommand(int id) = 0;

    // Gives the command's state; true means this target decided (enabled and checked are then used).
    virtual bool OnUpdateCommand(int /*id*/, bool& /*enabled*/, bool& /*checked*/) { return false; }
};

// A hook called before every write-side file operation of the engine (and of the archive file commands), so a test helper can kill the
// process at each point of a write and check that nothing is lost. Null (the default) costs nothing.
#pragma once

using IoFaultHook = void (*)(const char* operation);
void SetIoFaultHook(IoFaultHook hook);
// Calls the installed hook (a no-op unless a test set one).
void CallIoFaultHook(const char* operation);

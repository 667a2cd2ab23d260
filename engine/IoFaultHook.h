// A hook called before every write-side file operation of the engine, so a test helper can kill the
// process at each point of a write and check that nothing is lost. Null (the default) costs nothing.
#pragma once

using IoFaultHook = void (*)(const char* operation);
void SetIoFaultHook(IoFaultHook hook);

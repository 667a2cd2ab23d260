// The archive runs. Each runs on the calling thread and reports through the context;
// ExecuteRun (OperationRun.h) is the usual way to start one.
#pragma once

#include "OperationRun.h"
#include "RunContext.h"

void TestRun(const TestRequest& request, RunContext& ctx);
void ExtractRun(const ExtractRequest& request, RunContext& ctx);
// Deletes the entries in one engine call.
void DeleteRun(const DeleteRequest& request, RunContext& ctx);
void AddRun(const AddRequest& request, RunContext& ctx);
// Writes the archive's entries into a new ZIP archive, kept only when every entry went in.
void ConvertRun(const ConvertRequest& request, RunContext& ctx);

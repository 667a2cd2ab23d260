// The four archive runs. Each runs on the calling thread and reports through the context;
// ExecuteRun (OperationRun.h) is the usual way to start one.
#pragma once

#include "OperationRun.h"
#include "RunContext.h"

// Tests every file entry of the document's archive.
void TestRun(const OperationParams& params, RunContext& ctx);
// Extracts params.indexes under params.destination (option1 full path, option2 overwrite).
void ExtractRun(const OperationParams& params, RunContext& ctx);
// Deletes params.indexes from the document's archive in one engine call.
void DeleteRun(const OperationParams& params, RunContext& ctx);
// Adds params.paths[1..] into params.engine with base folder params.paths[0]
// (option1 full path, option2 level, option3 a password per item).
void AddRun(const OperationParams& params, RunContext& ctx);

// Statements that bring results into the test node's result lists and ask the tester (or the
// operator's display) for its reports.
#pragma once

#include "core/AnaliserRT.h"

namespace quillor::results {

void GetResult(Statement& s);         // Tester or HANDLE 40
void WriteResult(Statement& s);       // Tester or HANDLE 50, then 51 with the units
void WriteResultNoise(Statement& s);  // 65, after insert variables for mess and errors
void Write(Statement& s);             // Tester or HANDLE 66
void AddReport(Statement& s);         // Tester or HANDLE 30; Display 11
void FixMonitorTrace(Statement& s);   // Tester or HANDLE 34
void FinalReport(Statement& s);       // Tester or HANDLE 33; Display 12

}  // namespace quillor::results

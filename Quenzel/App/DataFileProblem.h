#pragma once
// What the user is told when the data file does not open at start: the
// reason (read-only, damaged, folder not accessible, ...) from the result
// of the database component's Open and the state of the data folder; and
// where a log found beside the data file that was not its own was kept.

#include "utility/BasicString.h"

// The message for a failed Open of dataFilePath (openResult is not 0).
CBasicString DescribeDataFileProblem(int openResult, const CBasicString& dataFilePath);

// The message for a data file that opened while a log beside it was kept
// aside as strayLogPath (and not applied): foreign, a log known not to be
// the file's own; else one whose owner the component could not tell.
CBasicString DescribeStrayLog(const CBasicString& dataFilePath, const CBasicString& strayLogPath, bool foreign);

#pragma once

struct MibBrowseJob;

enum class MibRunEnd { Normal, Error, Stopped };

// One run of the engine in version 2c or 3, on the calling (worker) thread.
//
// A single fetch is one GetRequest; its answer's exception is shown as the row's value. A walk
// asks with GetBulkRequest, each for as many repetitions as the answers so far say will fit one
// datagram, half as many after tooBig; a version 2c agent that leaves the first GetBulkRequest
// unanswered is walked with GetNextRequest, and then, if still silent, in version 1. The rows end where
// snmpbulkwalk's end: the first Object ID outside the subtree, or an exception shown as the last
// row; an answer that does not move forward ends the walk with a message at once.
//
// Version 3 first learns the agent's engine (an empty request that the agent answers with a
// report), then sends every request at the user's level; a report that the request came
// outside the time window (or for a forgotten engine) is learnt from and the request sent once
// more; any other report ends the run with what it says.
MibRunEnd runBulkBrowse(MibBrowseJob& job);

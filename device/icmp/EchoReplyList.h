#pragma once

class CReportList;

// The list of echo replies that Ping and Network Scan share: count, Host, MAC, RTT ms and Byte,
// the host and hardware-address columns widest, and the vendor of a hardware address shown over
// its cell.
void setUpEchoReplyList(CReportList& list);

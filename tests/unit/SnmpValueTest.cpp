// Values are shown by their type; the answers the browser always showed right keep their text.
#include "device/info/SnmpValue.h"
#include "tests/support/SnmpTestBytes.h"

#include <gtest/gtest.h>

using namespace snmp_test;

TEST(SnmpValue, RenderedByType)
{
    struct Case {
        const char* name;
        std::uint8_t tag;
        ByteVector content;
        std::string shown;
    };
    const Case cases[] = {
        {"two-byte INTEGER", 0x02, hex("00 C8"), "200"},
        {"one-byte INTEGER", 0x02, hex("05"), "5"},
        {"negative INTEGER", 0x02, hex("FF"), "-1"},
        {"smallest INTEGER32", 0x02, hex("80 00 00 00"), "-2147483648"},
        {"INTEGER of 3 bytes", 0x02, hex("01 00 00"), "65536"},
        {"INTEGER beyond 64 bits", 0x02, hex("01 00 00 00 00 00 00 00 00"), "01 00 00 00 00 00 00 00 00"},
        {"empty INTEGER", 0x02, {}, ""},
        {"TimeTicks with the high bit", 0x43, hex("FF FF FF FF"), "4294967295"},
        {"TimeTicks of four bytes", 0x43, hex("00 BC 61 4E"), "12345678"},
        {"Counter32 with a leading zero", 0x41, hex("00 FF FF FF FF"), "4294967295"},
        {"Gauge32", 0x42, hex("05 F5 E1 00"), "100000000"},
        {"Counter64", 0x46, hex("00 FF FF FF FF FF FF FF FF"), "18446744073709551615"},
        {"Counter64 beyond 64 bits", 0x46, hex("01 00 00 00 00 00 00 00 00"), "01 00 00 00 00 00 00 00 00"},
        {"text", 0x04, text("Linux 6.1"), "Linux 6.1"},
        {"text with tab and CR LF", 0x04, text("a\tb\r\nc"), "a\tb c"},
        {"text with every kind of line break", 0x04, text("1\r2\n3\r\n4\n\r5"), "1 2 3 4  5"},
        {"text with breaks at both ends", 0x04, text("\r\nx\r\n\r\n"), " x  "},
        {"empty text", 0x04, {}, ""},
        {"hardware address", 0x04, hex("02 FC 00 00 00 0A"), "02 FC 00 00 00 0A"},
        {"text with DEL", 0x04, concat({text("ab"), hex("7F")}), "61 62 7F"},
        {"text with a zero byte", 0x04, concat({text("ab"), hex("00")}), "61 62 00"},
        {"Latin-1 text", 0x04, hex("E9"), "E9"},
        {"OBJECT IDENTIFIER", 0x06, hex("2B 06 01 04 01 BF 08 03 02 0A"), "1.3.6.1.4.1.8072.3.2.10"},
        {"zeroDotZero", 0x06, hex("00"), "0.0"},
        {"cut OBJECT IDENTIFIER", 0x06, hex("2B 81"), "2B 81"},
        {"IpAddress", 0x40, hex("C0 00 02 01"), "192.0.2.1"},
        {"short IpAddress", 0x40, hex("C0 00"), "C0 00"},
        {"NULL", 0x05, {}, ""},
        {"Opaque", 0x44, hex("9F 78 04 3F 80 00 00"), "9F 78 04 3F 80 00 00"},
        {"Unsigned32", 0x47, hex("00 80 00 00 00"), "2147483648"},
        // Version 2's exceptions in net-snmp's words, so a walk's rows read as snmpbulkwalk's.
        {"noSuchObject", 0x80, {}, "No Such Object available on this agent at this OID"},
        {"noSuchInstance", 0x81, {}, "No Such Instance currently exists at this OID"},
        {"endOfMibView", 0x82, {}, "No more variables left in this MIB View (It is past the end of the MIB tree)"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(snmp::renderValue(c.tag, c.content), c.shown) << c.name;
}

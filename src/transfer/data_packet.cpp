/*
 * Builds one DATA packet in the transmit record's buffer: the block is read in behind the file
 * number, block number and table, a table is settled, and the tail that the chosen form needs is
 * escaped into a local line buffer and sent. The table and NextInSequence stay in the record
 * between calls, and decide how short the next packet can be.
 */
#include "transfer/data_packet.h"

#include <algorithm>
#include <span>

#include "host/module.h"
#include "link/tick_clock.h"
#include "protocol/framing.h"
#include "protocol/message_codes.h"
#include "transfer/blocks.h"
#include "transfer/substitution.h"
#include "ui/output.h"

namespace zv {

int SendDataBlock(Module& m, uint16_t n) {
    TransmitRecord& t = m.transmit;
    const Settings& s = m.options();
    uint16_t length = BlockLength(t.fileSize, t.HeaderBlockSize, t.blockCount, n);
    uint8_t* data = t.dataPacket.data() + kDataAtBytes;
    BfSeek(t.TxFile, static_cast<uint16_t>(n - 1));
    BfReadRecord(t.TxFile, data);
    // Leaves before the table or sequence changes, so a failed read does not disturb what the next
    // packet is judged against.
    if (t.TxFile.error) {
        UseTransmitLine(m);
        ReportMessage(m, "Read failure at %u\r\n", n);
        return 1;
    }
    t.dataPacket[kDataAtFileNumber] = t.TxFileNumber;
    WriteWord(t.dataPacket.data(), kDataAtBlockNumber, n);
    bool outOfSequence = n != t.NextInSequence;
    bool newTableForLoad = false;
    uint8_t* table = t.dataPacket.data() + kDataAtTable;
    SubstitutionTable current;
    // Still the table of the previous call, which the bare form relies on.
    std::copy_n(table, current.size(), current.begin());
    std::span<const uint8_t> block(data, length);
    if (!s.CodeSubstitution) {
        current = kFixedTable;
    } else {
        ByteCounts counts = CountBytes(block);
        bool overloaded = TableLoad(counts, current) > 5;
        // Out of sequence the full form goes out and carries a table anyway, so a fresh one costs
        // nothing extra.
        if (overloaded || outOfSequence) {
            current = ChooseTable(counts);
            newTableForLoad = overloaded;
        }
    }
    std::copy(current.begin(), current.end(), table);
    if (n == 1) m.counters.TxStartTick = TicksNow();
    uint8_t code = message::kDataBare;
    size_t from = kDataAtBytes;
    // The short forms carry no block number, and the receiver adds one to its last.
    if (outOfSequence || !s.MinimalBlocks) {
        code = message::kDataFull;
        from = kDataAtFileNumber;
    } else if (newTableForLoad) {
        code = message::kDataTable;
        from = kDataAtTable;
    }
    // The payload is one run: what comes before the block as it is (the
    // plain rules send each byte as itself), then the block substituted and
    // escaped in the same pass, which leaves it as sent for the CRC.
    const Escaping escaping = EscapingInForce(m);
    uint8_t line[2 * (kDataAtBytes + kMaxBlockSize)];
    uint8_t* const head = t.dataPacket.data() + from;
    size_t fill = ReplaceAndEscape(head, kDataAtBytes - from, 0, escaping.rules, escaping.alt, line);
    // Escaping goes on across the two calls, so the second needs the byte sent just before the
    // block.
    const uint8_t previous = from < kDataAtBytes ? data[-1] : 0;
    fill += ReplaceAndEscape(data, length, previous, SubstitutingRules(current, escaping.rules), escaping.alt,
                             line + fill);
    SendEscapedPacket(m, code, std::span<const uint8_t>(head, kDataAtBytes - from + length), {line, fill});
    t.NextInSequence = static_cast<uint16_t>(n + 1);
    // Slots are shared by block numbers a multiple of the array's size apart.
    t.lastSentAs[n % t.lastSentAs.size()] = ++t.dataSent;
    return 0;
}

}  // namespace zv

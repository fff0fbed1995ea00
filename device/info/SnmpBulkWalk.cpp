/*
 * Judges one answer of a walk and works out how large a bulk request may be. Nothing is remembered
 * between calls: judgeWalkAnswer takes the Object ID the request started from and hands back rows
 * plus a verdict, and on GoOn the verdict's `nextFrom` is what the next request starts from. Rows
 * gathered before the walk ends are kept in every outcome.
 */
#include "device/info/SnmpBulkWalk.h"

#include "device/info/SnmpValue.h"

#include <algorithm>

namespace snmp {

WalkVerdict judgeWalkAnswer(const ObjectId& root, const ObjectId& asked, const std::vector<VariableBinding>& bindings)
{
    WalkVerdict verdict;
    if (bindings.empty()) {
        verdict.next = WalkVerdict::Next::NothingNamed;
        return verdict;
    }
    // The first binding is measured against the Object ID asked, so an agent that merely echoes it
    // is caught.
    const ObjectId* previous = &asked;
    ObjectId answered;
    for (const VariableBinding& binding : bindings) {
        const std::optional<ObjectId> decoded = decodeObjectId(binding.objectId);
        // A name that is no Object ID cannot lie inside the subtree.
        if (!decoded || decoded->size() <= root.size() || !startsWith(*decoded, root)
            || !startsWith(*decoded, kMib2Prefix)) {
            verdict.next = WalkVerdict::Next::LeftSubtree;
            return verdict;
        }
        answered = *decoded;
        const bool exception = isException(binding.valueTag);
        // Shown before it is judged, as snmpbulkwalk shows the binding that went backwards.
        verdict.rows.push_back({formatDotted(answered, kMib2Prefix.size()), renderValue(binding.valueTag, binding.value)});
        // Arcs compare as numbers, so 1.9 comes before 1.10, and an equal name fails too.
        // Exceptions are exempt because endOfMibView repeats the name that was asked.
        if (!exception && !std::ranges::lexicographical_compare(*previous, answered)) {
            verdict.next = WalkVerdict::Next::NotIncreasing;
            verdict.message = notIncreasingMessage(*previous, answered);
            return verdict;
        }
        if (exception) {
            verdict.next = WalkVerdict::Next::Exception;
            return verdict;
        }
        verdict.nextFrom = answered;
        // Points at the verdict's copy, as `answered` is overwritten in the next round.
        previous = &verdict.nextFrom;
    }
    return verdict;
}

std::string notIncreasingMessage(const ObjectId& asked, const ObjectId& answered)
{
    return "OID not increasing: " + formatDotted(asked) + " >= " + formatDotted(answered);
}

int repetitionsToFit(std::size_t budgetBytes, std::size_t bytesPerBinding)
{
    // A size of 0 counts as 1 to avoid dividing by zero. 1400 bytes at 50 each give 28; 30 at 50
    // give 0, raised to 1.
    const std::size_t each = std::max<std::size_t>(bytesPerBinding, 1);
    return static_cast<int>(std::clamp<std::size_t>(budgetBytes / each, 1, kMaxRepetitions));
}

} // namespace snmp

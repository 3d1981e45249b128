#include "engine/RowTemplate.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "codec/ZConstList.h"

namespace Vantorell {
namespace {

struct Slot {
    std::string_view item = AsText(kUndefinedItem);  // also where the template ends early
    std::optional<std::size_t> parameter;

    bool IsSeparator() const { return item == AsText(kEmptyItem); }
    bool HasDefault() const { return item != AsText(kUndefinedItem); }
};

std::vector<Slot> MapSlots(Bytes rowTemplate, std::size_t slotCount, std::span<const Parameter> parameters) {
    std::vector<Slot> slotMap(slotCount);
    ZConstList list;
    list.SetList(rowTemplate);
    for (Slot& slot : slotMap) {
        if (list.AtEnd()) break;
        slot.item = AsText({list.currentItem, list.Item().End()});
        list.Next();
    }
    for (std::size_t i = 0; i < parameters.size(); ++i) {
        const std::size_t slot = parameters[i].itemPosition - 1;
        if (parameters[i].paramOrigin != ParamOrigin::Null && slot < slotCount) slotMap[slot].parameter = i;
    }
    return slotMap;
}

}  // namespace

RowTemplate::RowTemplate(Bytes rowTemplate, std::size_t slotCount, std::size_t leadingSlots,
                         std::span<const Parameter> parameters)
    : itemsPerRow_(leadingSlots + 1) {
    // A run of the template's items. Those without a default are dropped when nothing follows in their group.
    std::string run;
    std::size_t lastDefaultEnd = 0;
    const auto endRun = [&](std::size_t length) {
        if (length != 0) steps_.push_back({.kind = Step::Defaults, .items = run.substr(0, length)});
        run.clear();
        lastDefaultEnd = 0;
    };
    const auto endGroup = [&] {
        endRun(lastDefaultEnd);
        steps_.push_back({Step::EndGroup});
    };

    const std::size_t leading = std::min(leadingSlots, slotCount);
    if (leading == 0) steps_.push_back({Step::BeginGroup});
    const std::vector<Slot> slotMap = MapSlots(rowTemplate, slotCount, parameters);
    for (std::size_t i = 0; i < slotCount; ++i) {
        const Slot& slot = slotMap[i];
        const bool separator = i >= leadingSlots && slot.IsSeparator();
        if (separator) ++itemsPerRow_;

        if (slot.parameter) {
            endRun(run.size());
            steps_.push_back({Step::Value, i, *slot.parameter});
            parametersUsed_ = std::max(parametersUsed_, *slot.parameter + 1);
        } else if (separator) {
            endGroup();
            steps_.push_back({Step::BeginGroup});
        } else {
            run += slot.item;
            if (slot.HasDefault()) lastDefaultEnd = run.size();
        }

        if (i + 1 == leading) {
            endRun(run.size());
            steps_.push_back({Step::BeginGroup});
        }
    }
    endGroup();
}

}  // namespace Vantorell

// How the rows of a fast insert are put together. The server sends a template with a default for every slot
// of its storage layout; a row is that template with the parameters' values in their slots. The leading slots
// travel as items of their own, the others packed into groups of one item each.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <vector>

#include "codec/ByteBuffer.h"
#include "conv/Descriptor.h"

namespace Vantorell {

class RowTemplate {
public:
    struct Step {
        enum Kind {
            Value,       // of parameter number `parameter`
            Defaults,    // `items`, from the template
            BeginGroup,  // what follows goes into one item
            EndGroup,
        };

        Kind kind;
        std::size_t slot = 0;
        std::size_t parameter = 0;  // from 0
        std::string items{};
    };

    RowTemplate() = default;
    RowTemplate(Bytes rowTemplate, std::size_t slotCount, std::size_t leadingSlots,
                std::span<const Parameter> parameters);

    const std::vector<Step>& Steps() const { return steps_; }
    std::size_t ItemsPerRow() const { return itemsPerRow_; }
    // One more than the highest parameter number of its steps; 0 when no step takes a value.
    std::size_t ParametersUsed() const { return parametersUsed_; }

private:
    std::vector<Step> steps_;
    std::size_t itemsPerRow_ = 0;
    std::size_t parametersUsed_ = 0;
};

}  // namespace Vantorell

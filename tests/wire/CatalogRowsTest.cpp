// Reordering the rows of a catalog result in place.
#include <string>
#include <tuple>

#include "wire/ValueDelivery.h"

namespace Vantorell::delivery {
namespace {

// The replies of value delivery serve as well.
class CatalogRows : public ValueDelivery {
protected:
    // The body after the rows of two items, a name and a type, are sorted by their type.
    std::string Sorted(const std::string& rows) {
        reply.SetBody(AsBytes(rows));
        reply.SortRowsByType(2, {.dataType = 2, .typeName = 1});
        return std::string(AsText(reply.Body()));
    }
};

TEST_F(CatalogRows, StandInTheOrderOfTheirTypes) {
    const std::string a = Text("a") + Int(12), b = Text("b") + Int(-9), c = Text("c") + Text("-9"),
                      d = Text("d") + Utf16("4"), unreadable = Text("e") + Double(1);
    const std::string partial = Text("f");  // its type comes in the next block
    const std::tuple<const char*, std::string, std::string> cases[] = {
        {"integers and texts", a + d + b + c, b + c + d + a},
        {"already in order", b + c + d + a, b + c + d + a},
        {"a row that goes on stays last", a + b + partial, b + a + partial},
        {"a type that is no number", a + b + unreadable, a + b + unreadable},
        {"nothing", "", ""},
    };
    for (const auto& [name, rows, sorted] : cases) EXPECT_EQ(Sorted(rows), sorted) << name;

    reply.SetBody(AsBytes(a + b));
    reply.SortRowsByType(1, {.dataType = 2, .typeName = 1});
    EXPECT_EQ(AsText(reply.Body()), a + b) << "the type is not in the row";
}

}  // namespace
}  // namespace Vantorell::delivery

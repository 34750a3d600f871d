// The lines that name each constant, which the model keeps for the page
// when asked: each line once, in document order, the first kept_lines of
// them and the count of all; the same whether the blocks are read whole or
// token by token; and nothing kept when not asked.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "check/model/model.hpp"
#include "support.hpp"

using namespace check_test;
using check::Kind;

namespace {

// The lines of `text` that hold `needle`, each once, in order.
std::vector<check::Line> lines_holding(const std::string& text, const std::string& needle)
{
    std::vector<check::Line> lines;
    check::Line line = 1;
    std::size_t from = 0;
    for (std::size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1)) {
        for (; from < at; ++from) {
            line += text[from] == '\n' ? 1 : 0;
        }
        if (lines.empty() || lines.back() != line) {
            lines.push_back(line);
        }
    }
    return lines;
}

// The lines kept for the constant `name` of `kind`, and the count of all.
struct Kept {
    std::vector<check::Line> lines;
    std::uint64_t count = 0;
};

Kept kept(const Checked& c, Kind kind, const std::string& name)
{
    const check::Model& model = c.result->model;
    const auto id = model.names[kind].find(name);
    EXPECT_TRUE(id.has_value()) << name;
    const check::ConstantUses* uses = id ? model.constant_uses(kind, *id) : nullptr;
    return uses == nullptr ? Kept{} : Kept{uses->lines, uses->count};
}

// A small ball with constants of its own after it: "step" named on two
// lines, "twice" twice on one of them, "idle" by nothing.
std::string edited_ball()
{
    return generate(3, 4) +
           "constant real\n{\n\tname { \"step\" }\n\texpression { 2 }\n}\n"
           "constant real\n{\n\tname { \"twice\" }\n\texpression { 3 }\n}\n"
           "constant real\n{\n\tname { \"idle\" }\n\texpression { 5 }\n}\n"
           "constant vector\n{\n\tname { \"sum\" }\n\texpression { vector { constant real{\"step\"},\n"
           "\t\tconstant real{\"twice\"} * constant real{\"twice\"}, 0 } }\n}\n"
           "constant real\n{\n\tname { \"later\" }\n\texpression { 1 +\n\t\t2 * constant real{\"step\"} }\n}\n";
}

TEST(ConstantUses, EachLineThatNamesAConstantOnce)
{
    const std::string text = edited_ball();
    for (const bool whole : {true, false}) {
        SCOPED_TRACE(whole ? "read whole" : "read token by token");
        const Checked c = check_text(text, "doc", {.whole_blocks = whole, .keep_constant_uses = true});
        const std::vector<check::Line> step = lines_holding(text, "constant real{\"step\"}");
        ASSERT_EQ(step.size(), 2u);
        EXPECT_EQ(kept(c, Kind::constant_real, "step").lines, step);
        EXPECT_EQ(kept(c, Kind::constant_real, "step").count, 2u);
        // Named twice on one line: that line once.
        const std::vector<check::Line> twice = lines_holding(text, "constant real{\"twice\"}");
        ASSERT_EQ(twice.size(), 1u);
        EXPECT_EQ(kept(c, Kind::constant_real, "twice").lines, twice);
        EXPECT_EQ(kept(c, Kind::constant_real, "twice").count, 1u);
        EXPECT_EQ(kept(c, Kind::constant_real, "idle").count, 0u);
        EXPECT_TRUE(kept(c, Kind::constant_real, "idle").lines.empty());
        // The body's own constants, named by every object's block.
        for (const auto& [kind, name] :
             {std::pair{Kind::constant_real, "ball width"}, std::pair{Kind::constant_vector, "ball pivot"},
              std::pair{Kind::constant_vector, "ball position"}}) {
            const std::string reference =
                std::string(kind == Kind::constant_real ? "constant real{\"" : "constant vector{\"") + name + "\"}";
            const std::vector<check::Line> lines = lines_holding(text, reference);
            EXPECT_GT(lines.size(), 10u) << name;
            EXPECT_EQ(kept(c, kind, name).lines, lines) << name;
            EXPECT_EQ(kept(c, kind, name).count, lines.size()) << name;
        }
    }
}

// A constant named on more lines than are kept: the first ones, and the
// count of all.
TEST(ConstantUses, TheFirstLinesKeptAndAllCounted)
{
    const std::string text = generate(30, 40);
    const std::vector<check::Line> lines = lines_holding(text, "constant real{\"ball width\"}");
    ASSERT_GT(lines.size(), check::ConstantUses::kept_lines);
    const Checked c = check_text(text, "doc", {.keep_constant_uses = true});
    const Kept width = kept(c, Kind::constant_real, "ball width");
    EXPECT_EQ(width.count, lines.size());
    EXPECT_EQ(width.lines, std::vector<check::Line>(lines.begin(), lines.begin() + check::ConstantUses::kept_lines));
}

// Not asked for: no use is kept.
TEST(ConstantUses, NoneKeptUnlessAsked)
{
    const Checked c = check_text(edited_ball());
    EXPECT_TRUE(c.result->model.real_constant_uses.empty());
    EXPECT_TRUE(c.result->model.vector_constant_uses.empty());
}

}  // namespace

// The scan of a document: where the values that may be set stand, and the
// edits of a rename, found as the walker passes the tokens.
#include "set/document_scan.hpp"

#include <gtest/gtest.h>

#include "language/source.hpp"
#include "set/support.hpp"

namespace {

using language::Block;
using language::Word;

set::Layout scan(const std::string& text, const set::ScanPlan& plan = {}, set::EditQueue* edits = nullptr)
{
    language::MemorySource source(text);
    int error = -1;
    set::Layout layout = set::scan_document(source, plan, edits, error);
    EXPECT_EQ(error, 0);
    return layout;
}

std::string slot_text(const std::string& text, const set::ValueSlot& slot)
{
    return text.substr(slot.begin, slot.end - slot.begin);
}

// An edited document: fields out of the generator's order, spread over
// lines, with comments, a field given twice, a setting twice and blocks
// the scan does not keep.
const std::string edited = "dt { 0.001 }\n"
                           "# a comment with { braces }\n"
                           "template object\n"
                           "{\n"
                           "\tradius { 0.2 } mass {10}\n"
                           "\tname { \"ball\" }\n"
                           "\tmass { 11 }\n"
                           "}\n"
                           "constant vector { expression { vector { 1,\n"
                           "  0, 0 } # x\n"
                           " } name { \"ball x axis\" } }\n"
                           "object { name { \"ball 0_0\" } position { vector { 0, 0, 0 } } }\n"
                           "dt { 0.002 }\n"
                           "constant real { name { \"open\" }\n";

TEST(DocumentScan, FindsEachValueBetweenItsBraces)
{
    const set::Layout layout = scan(edited);
    EXPECT_EQ(layout.size, edited.size());
    ASSERT_EQ(layout.settings.size(), 2u);
    EXPECT_EQ(slot_text(edited, layout.settings[0].value), " 0.001 ");
    EXPECT_EQ(layout.settings[0].value.line, 1u);
    EXPECT_EQ(slot_text(edited, layout.settings[1].value), " 0.002 ");
    EXPECT_EQ(layout.settings[1].value.line, 13u);

    ASSERT_EQ(layout.entries.size(), 3u);  // the object is not kept
    const set::Entry& templ = layout.entries[0];
    EXPECT_EQ(templ.block, Block::template_object);
    EXPECT_EQ(templ.name, "ball");
    EXPECT_EQ(templ.name_line, 6u);
    ASSERT_NE(templ.field(Word::radius), nullptr);
    EXPECT_EQ(slot_text(edited, *templ.field(Word::radius)), " 0.2 ");
    // The first mass is the one that counts.
    ASSERT_NE(templ.field(Word::mass), nullptr);
    EXPECT_EQ(slot_text(edited, *templ.field(Word::mass)), "10");
    EXPECT_EQ(templ.field(Word::k), nullptr);
    EXPECT_TRUE(templ.closed);
    EXPECT_EQ(edited[templ.close], '}');
    EXPECT_EQ(edited.substr(templ.close - 1, 3), "\n}\n");

    const set::Entry& axis = layout.entries[1];
    EXPECT_EQ(axis.block, Block::constant_vector);
    EXPECT_EQ(axis.name, "ball x axis");
    ASSERT_NE(axis.field(Word::expression), nullptr);
    EXPECT_EQ(slot_text(edited, *axis.field(Word::expression)), " vector { 1,\n  0, 0 } # x\n ");

    const set::Entry& open = layout.entries[2];
    EXPECT_EQ(open.name, "open");
    EXPECT_FALSE(open.closed);

    EXPECT_EQ(layout.bodies(), std::vector<std::string>{"ball"});
    EXPECT_EQ(layout.find(Block::constant_vector, "ball x axis"), &axis);
    EXPECT_EQ(layout.find(Block::constant_real, "ball x axis"), nullptr);
}

// The names of a body are its prefix and what begins with it and a space,
// but for another body's whose prefix begins so.
TEST(Rename, TakesTheBodysNamesOnly)
{
    const set::Rename rename("ball", "moon", {"ball", "ball 2", "balloon", "moon"});
    EXPECT_EQ(rename.others, std::vector<std::string>{"ball 2"});
    for (const char* name : {"ball", "ball width", "ball 0_0", "ball vx end1", "ball 0_0->1_0", "ball 20_3",
                             "ball 2width", "ball triangle"}) {
        EXPECT_TRUE(rename.renames(name)) << name;
    }
    for (const char* name : {"balloon", "balloon width", "ball 2", "ball 2 width", "ball 2 0_0", "Camera 1", "bal",
                             " ball", "moon width"}) {
        EXPECT_FALSE(rename.renames(name)) << name;
    }
}

// A rename edits every quoted name of the body, in definitions and
// references, in every kind of block, and nothing else: not the comments,
// not another body's names.
TEST(Rename, EditsEveryQuotedNameOfTheBody)
{
    const std::string text =
        "# ball definitions: \"ball width\"\n"
        "constant real { name { \"ball width\" } expression { 1 } }\n"
        "object { template { \"ball\" } name { \"ball 0_0\" }\n"
        "  position { constant real{\"ball width\"} * vector { 1, 0, 0 } } }\n"
        "object { template { \"ball 2\" } name { \"ball 2 0_0\" } position { vector { 0,0,0 } } }\n"
        "camera { variable vector { name { \"ball 0_0\" } function { object{\"ball 0_0\"}.position } }\n"
        "  name { \"Camera 1\" } }\n";
    const set::Rename rename("ball", "sun", {"ball", "ball 2"});
    set::ScanPlan plan;
    plan.rename = &rename;
    set::EditQueue queue;
    scan(text, plan, &queue);
    std::deque<set::Edit> edits;
    const set::EditQueue::Known known = queue.take(edits, 0);
    EXPECT_TRUE(known.done);
    EXPECT_EQ(known.upto, text.size());
    std::string renamed;
    std::size_t at = 0;
    for (const set::Edit& e : edits) {
        EXPECT_EQ(text.substr(e.begin, e.end - e.begin), "ball");
        renamed += text.substr(at, e.begin - at);
        renamed += e.text;
        at = e.end;
    }
    renamed += text.substr(at);
    EXPECT_EQ(renamed, "# ball definitions: \"ball width\"\n"
                       "constant real { name { \"sun width\" } expression { 1 } }\n"
                       "object { template { \"sun\" } name { \"sun 0_0\" }\n"
                       "  position { constant real{\"sun width\"} * vector { 1, 0, 0 } } }\n"
                       "object { template { \"ball 2\" } name { \"ball 2 0_0\" } position { vector { 0,0,0 } } }\n"
                       "camera { variable vector { name { \"sun 0_0\" } function { object{\"sun 0_0\"}.position } }\n"
                       "  name { \"Camera 1\" } }\n");
}

// Edits decided before the scan go in their place among the renamed names;
// a renamed name inside a value that is replaced is left to the value.
TEST(Rename, EditsDecidedBeforeGoAmongTheRenamedNames)
{
    const std::string text = "constant real { name { \"ball width\" } expression { constant real{\"ball h\"} } }\n";
    const std::size_t value = text.find("constant real{");
    const std::string replaced = "2";
    const std::vector<set::Edit> fixed = {{value, text.rfind(" } }"), replaced}};
    const set::Rename rename("ball", "sun", {"ball"});
    set::ScanPlan plan;
    plan.fixed = fixed;
    plan.rename = &rename;
    set::EditQueue queue;
    scan(text, plan, &queue);
    std::deque<set::Edit> edits;
    queue.take(edits, 0);
    ASSERT_EQ(edits.size(), 2u);
    EXPECT_EQ(edits[0].text, "sun");
    EXPECT_EQ(edits[0].begin, text.find("ball width"));
    EXPECT_EQ(edits[1], fixed[0]);
}

}  // namespace

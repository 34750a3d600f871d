// The edited document as a source: edits applied where they stand, handed
// over by a finder on another thread as it goes, and the copy of what was
// read.
#include "set/edit_stream.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "set/support.hpp"

namespace {

// NOLINTNEXTLINE(misc-unused-using-decls): googletest finds it by argument-dependent lookup.
using set_test::PrintTo;

using set::Edit;
using set::EditedDocument;
using set::EditQueue;

// Reads the whole source, `capacity` bytes at a time at most.
std::string read_all(language::Source& source, std::size_t capacity)
{
    std::string text;
    std::vector<char> buffer(capacity);
    for (std::size_t n; (n = source.read(buffer.data(), buffer.size())) > 0;) {
        text.append(buffer.data(), n);
    }
    return text;
}

// The text with the edits applied, by hand.
std::string applied(const std::string& text, const std::vector<Edit>& edits)
{
    std::string out;
    std::size_t at = 0;
    for (const Edit& e : edits) {
        out += text.substr(at, e.begin - at);
        out += e.text;
        at = e.end;
    }
    return out + text.substr(at);
}

std::unique_ptr<merge::InputDocument> open_file(const set_test::Folder& folder, const std::string& text)
{
    std::string why;
    auto input = merge::InputDocument::open(folder.write("document", text), why);
    EXPECT_NE(input, nullptr) << why;
    return input;
}

struct Edits {
    const char* name;
    std::vector<Edit> edits;
    std::string expected;
};

class EditsInOneList : public ::testing::TestWithParam<Edits> {};

// "dt { 0.001 }\nwidth { 1 }\n": the edits made in advance, read through
// buffers small and large.
TEST_P(EditsInOneList, AreAppliedWhereTheyStand)
{
    const Edits& e = GetParam();
    const std::string text = "dt { 0.001 }\nwidth { 1 }\n";
    set_test::Folder folder("list");
    const auto input = open_file(folder, text);
    for (const std::size_t capacity : {std::size_t{1}, std::size_t{3}, std::size_t{1} << 16}) {
        EditQueue queue;
        for (const Edit& edit : e.edits) {
            queue.push(edit);
        }
        queue.finish(text.size(), 0);
        EditedDocument edited(*input, queue);
        EXPECT_EQ(read_all(edited, capacity), e.expected) << "capacity " << capacity;
        EXPECT_EQ(edited.error(), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Edited, EditsInOneList,
    ::testing::Values(Edits{"None", {}, "dt { 0.001 }\nwidth { 1 }\n"},
                      Edits{"OneValue", {{5, 10, "2e-3"}}, "dt { 2e-3 }\nwidth { 1 }\n"},
                      Edits{"TwoValues", {{5, 10, "2"}, {21, 22, "3.5"}}, "dt { 2 }\nwidth { 3.5 }\n"},
                      Edits{"InsertedFirst", {{0, 0, "air { 0.1 }\n"}}, "air { 0.1 }\ndt { 0.001 }\nwidth { 1 }\n"},
                      Edits{"InsertedLast", {{25, 25, "# end\n"}}, "dt { 0.001 }\nwidth { 1 }\n# end\n"},
                      Edits{"Removed", {{0, 13, ""}}, "width { 1 }\n"},
                      Edits{"SideBySide", {{0, 2, "air"}, {2, 3, "\t"}}, "air\t{ 0.001 }\nwidth { 1 }\n"},
                      Edits{"Whole", {{0, 25, "x"}}, "x"}),
    [](const auto& info) { return std::string(info.param.name); });

// A finder on its own thread hands over thousands of edits in small steps,
// more than the queue holds before it waits: the reader gets them all, in
// order, whatever its buffer, and its copy is what it read.
TEST(EditQueue, EditsHandedOverAsTheyAreFoundAreAllApplied)
{
    std::string text;
    std::vector<Edit> edits;
    for (int i = 0; i < 200000; ++i) {
        const std::uint64_t at = text.size();
        text += "\"ball " + std::to_string(i) + "\" ";
        edits.push_back({at + 1, at + 5, "moon"});
    }
    set_test::Folder folder("threaded");
    const auto input = open_file(folder, text);
    for (const std::size_t capacity : {std::size_t{7}, std::size_t{1} << 20}) {
        EditQueue queue;
        std::thread finder([&] {
            for (std::size_t i = 0; i < edits.size(); ++i) {
                queue.push(edits[i]);
                queue.advance(edits[i].end);
            }
            queue.finish(text.size(), 0);
        });
        std::FILE* copy = std::tmpfile();
        ASSERT_NE(copy, nullptr);
        std::string got;
        {
            EditedDocument edited(*input, queue, ::fileno(copy));
            got = read_all(edited, capacity);
            EXPECT_EQ(edited.error(), 0);
        }
        finder.join();
        EXPECT_TRUE(got == applied(text, edits)) << "capacity " << capacity;
        std::string copied(got.size() + 1, '\0');
        std::rewind(copy);
        copied.resize(std::fread(copied.data(), 1, copied.size(), copy));
        std::fclose(copy);
        EXPECT_TRUE(copied == got) << "the copy is not what was read";
    }
}

// A reader that stops early lets a finder that waits for room go on.
TEST(EditQueue, AReaderThatStopsReleasesTheFinder)
{
    const std::string text(1 << 20, 'x');
    set_test::Folder folder("stop");
    const auto input = open_file(folder, text);
    EditQueue queue;
    std::thread finder([&] {
        for (std::uint64_t at = 0; at < text.size() && !queue.cancelled(); at += 2) {
            queue.push({at, at + 1, "y"});
            queue.advance(at + 1);
        }
        queue.finish(text.size(), 0);
    });
    {
        EditedDocument edited(*input, queue);
        char some[16];
        EXPECT_EQ(edited.read(some, sizeof some), sizeof some);
        EXPECT_EQ(std::string(some, sizeof some), "yxyxyxyxyxyxyxyx");
    }
    finder.join();  // would wait for ever if the reader's going were not told
}

// A finder whose own reading failed ends the edited document with its error.
TEST(EditQueue, TheFindersReadErrorIsTheReaders)
{
    const std::string text = "dt { 0.001 }\n";
    set_test::Folder folder("error");
    const auto input = open_file(folder, text);
    EditQueue queue;
    queue.advance(4);
    queue.finish(4, EIO);
    EditedDocument edited(*input, queue);
    EXPECT_EQ(read_all(edited, 64), "dt {");
    EXPECT_EQ(edited.error(), EIO);
}

// An input shorter than its scan said is told as such.
TEST(EditQueue, AnInputThatShrankIsTold)
{
    set_test::Folder folder("shrank");
    const auto input = open_file(folder, "dt { 0.001 }\n");
    EditQueue queue;
    queue.finish(100, 0);
    EditedDocument edited(*input, queue);
    EXPECT_EQ(read_all(edited, 64), "dt { 0.001 }\n");
    EXPECT_TRUE(edited.changed());
    EXPECT_NE(edited.error(), 0);
}

// A copy that cannot be written ends the reading with its error, so that
// what is read is never more than what is kept.
TEST(EditQueue, ACopyThatCannotBeWrittenEndsTheReading)
{
    set_test::Folder folder("full");
    const auto input = open_file(folder, "dt { 0.001 }\n");
    EditQueue queue;
    queue.finish(13, 0);
    std::FILE* full = std::fopen("/dev/full", "w");
    ASSERT_NE(full, nullptr);
    EditedDocument edited(*input, queue, ::fileno(full));
    char buffer[64];
    EXPECT_EQ(edited.read(buffer, sizeof buffer), 0u);
    EXPECT_EQ(edited.copy_error(), ENOSPC);
    EXPECT_EQ(edited.error(), ENOSPC);
    std::fclose(full);
}

}  // namespace

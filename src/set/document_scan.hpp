#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "language/names.hpp"
#include "language/source.hpp"
#include "language/vocabulary.hpp"
#include "set/edit_stream.hpp"

namespace set {

using language::Line;

// Where a value stands: the bytes between its field's braces.
struct ValueSlot {
    std::uint64_t begin = 0, end = 0;
    Line line = 0;
};

// A top-level block whose values may be set: a constant or a template,
// with the first value of each of its fields.
struct Entry {
    language::Block block{};
    std::string name;
    bool named = false;
    Line line = 0;       // of its head
    Line name_line = 0;  // of its name
    std::vector<std::pair<language::Word, ValueSlot>> fields;
    std::uint64_t close = 0;  // the offset of its '}', or where it is cut off
    bool closed = false;

    const ValueSlot* field(language::Word key) const;
};

// A top-level setting: dt { 0.001 }.
struct SettingEntry {
    language::Setting setting{};
    ValueSlot value;
};

// What the scan of a document keeps: its values that may be set, not its
// text.
struct Layout {
    std::vector<Entry> entries;  // in document order, added by add()
    std::vector<SettingEntry> settings;
    std::uint64_t size = 0;

    // Appends an entry, noting it when it is the first of its kind and name.
    void add(Entry entry);
    // The bodies: the names of the object templates, each once, in order.
    std::vector<std::string> bodies() const;
    // The first entry of a block kind with that name, or null.
    const Entry* find(language::Block block, std::string_view name) const;
    // The first entry of each name of a block kind, in document order.
    std::vector<const Entry*> first_of(language::Block block) const;

private:
    // The index in `entries` of the first entry of each kind and name: a
    // scene of thousands of bodies is asked for names by the thousand.
    struct KeyHash {
        std::size_t operator()(const std::pair<language::Block, std::string>& key) const
        {
            return std::hash<std::string>()(key.second) ^ static_cast<std::size_t>(key.first);
        }
    };
    std::unordered_map<std::pair<language::Block, std::string>, std::size_t, KeyHash> first_;
};

// A body's prefix given another in every name of the body: the name that
// is the prefix, and every name that begins with it and a space, but for
// the names of another body whose prefix begins so ("ball 2" beside "ball").
struct Rename {
    std::string from, to;
    std::vector<std::string> others;

    Rename(std::string old_prefix, std::string new_prefix, const std::vector<std::string>& bodies);
    bool renames(std::string_view name) const;
};

// What a scan changes as it reads: edits decided before it (in order, not
// overlapping), a body renamed, and edits decided at each entry's end
// from what the entry holds (not with the other two).
struct ScanPlan {
    std::span<const Edit> fixed;
    const Rename* rename = nullptr;
    std::function<void(const Entry&, std::vector<Edit>&)> at_entry;
    std::function<void(const SettingEntry&, std::vector<Edit>&)> at_setting;
};

// Reads a document to its end with the shared block walker, keeping its
// layout, and hands `edits` (when given) the plan's edits in order as the
// reading goes, finishing it at the end. `read_error` is the errno of a
// failed read, or 0.
Layout scan_document(language::Source& source, const ScanPlan& plan, EditQueue* edits, int& read_error);

}  // namespace set

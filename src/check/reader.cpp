/*
 * Reads a document's tokens into a Document: name tables, counts, springs, triangles and
 * diagnostics. read() looks ahead to tell a block head from a setting and hands each block to its
 * own method, which lets body() drive a callback per field, then checks and records what the
 * callbacks collected. Names are interned at first mention, so a reference may come before its
 * definition; such references wait in doc_.pending, and expressions without a value yet wait in
 * doc_.deferred. An error never ends the reading: the failing step returns false and its caller
 * skips to a closing brace or the next head. The scratch expressions, named_objects_ and
 * closed_line_ are shared, so their contents hold only until the next method uses them.
 */
#include "check/reader.hpp"

#include <algorithm>
#include <utility>

namespace check {

namespace {

// Decides what body() does with a block head met inside a block. A top-level head ends the block
// as unclosed in all three modes. A head such as vertex{ is read as a nested block in camera_mode,
// ends the block in nested_block, and is not looked for in top_block, where it falls through to
// the field handling.
enum Mode { top_block = 0, camera_mode = 1, nested_block = 2 };

// The order is part of the document's layout: a name's place here is the second index of
// doc_.template_fields, so "damp" is stored at [id][2]. The loops over this list and over the
// field arrays count to 5 and have to change with it.
constexpr const char* template_fields_names[] = {"mass", "radius", "damp", "k", "tolerance"};

// Gives the field's column in doc_.template_fields, or -1 when the key is not one of them; callers
// use the sign alone to tell real fields from the others.
int template_field_index(std::string_view key)
{
    for (int i = 0; i < 5; ++i) {
        if (key == template_fields_names[i]) {
            return i;
        }
    }
    return -1;
}

// Remembers which fields of a block have been given: the known field names
// as bits, so that the common blocks allocate nothing, and any other key
// in a list.
class Seen {
public:
    // Records the key and returns true only at its first mention. After body() the same call asks
    // whether a field was absent: it returns false for a field that was given but could not be
    // read, so "has no length" is not added to an error already reported for that length.
    bool first(std::string_view key)
    {
        const int bit = known_field_index(key);
        if (bit >= 0) {
            const std::uint32_t mask = std::uint32_t{1} << bit;
            const bool was = (known_ & mask) != 0;
            known_ |= mask;
            return !was;
        }
        // Unknown keys are remembered too, so a misspelt field is reported as unknown the first
        // time and as given twice the second.
        if (std::find(others_.begin(), others_.end(), key) != others_.end()) {
            return false;
        }
        others_.emplace_back(key);
        return true;
    }

private:
    static int known_field_index(std::string_view key)
    {
        // A name's place is its bit in known_, so "orbit", the last of 21, takes bit 20. The list
        // can grow to 32 names before the shift in first() leaves the 32-bit mask. The order has
        // no meaning outside this class.
        static constexpr std::string_view known[] = {
            "name",      "template", "position",   "velocity", "connect", "length",     "expression",
            "function",  "mount",    "depend",     "mass",     "radius",  "damp",       "k",
            "tolerance", "gsource",  "grecipient", "window",   "lookat",  "samplerate", "orbit"};
        for (int i = 0; i < static_cast<int>(std::size(known)); ++i) {
            if (key == known[i]) {
                return i;
            }
        }
        return -1;
    }

    std::uint32_t known_ = 0;
    std::vector<std::string> others_;
};

}  // namespace

// The parser works on the reader's own lexer, so an expression starts at the reader's current
// token, and whatever the parser consumes is consumed for the block methods as well.
Reader::Reader(ByteSource& source, Document& document, Diagnostics& diagnostics, Evaluator& evaluator)
    : lex_(source, diagnostics), doc_(document), diag_(diagnostics), eval_(evaluator), parser_(lex_, diagnostics, *this)
{
}

// Returns the same id whether or not the name is defined yet, so callers can store it at once.
// Each mention of an undefined name adds its own pending entry with its own line: two uses of "a"
// before its block leave two entries, and uses after it leave none.
std::uint32_t Reader::resolve(Kind kind, std::string_view name, std::uint32_t line)
{
    std::uint32_t id = doc_.intern(kind, name);
    if (!doc_.table(kind).defined(id)) {
        doc_.pending.push_back({kind, id, line});
    }
    return id;
}

// Only peeks, at most three tokens ahead, so it can be asked anywhere without moving the lexer.
// The answer is true only when the '{' is there too, which take_head() relies on.
bool Reader::at_top_level_head()
{
    const Token& a = lex_.peek(0);
    if (!a.is(Tok::word)) {
        return false;
    }
    const Token& b = lex_.peek(1);
    if (a.is_word("constant") || a.is_word("template")) {
        const bool second = a.is_word("constant") ? (b.is_word("vector") || b.is_word("real"))
                                                  : (b.is_word("object") || b.is_word("connection"));
        return second && lex_.peek(2).is(Tok::lbrace);
    }
    if (a.is_word("object") || a.is_word("connection") || a.is_word("camera")) {
        if (!b.is(Tok::lbrace)) {
            return false;
        }
        // object{"a"}.position, object{this} and connection{ object{...} }
        // are references, not block heads.
        const Token& c = lex_.peek(2);
        // An empty block, object{}, still counts as a head, because its third token is '}'; it
        // then gets the usual errors for missing fields.
        return !c.is(Tok::string) && !c.is_word("this") && !c.is_word("object");
    }
    return false;
}

// The counterpart of at_top_level_head() for blocks that belong inside a camera; it also moves
// nothing.
bool Reader::at_nested_head()
{
    const Token& a = lex_.peek(0);
    if (!a.is(Tok::word)) {
        return false;
    }
    const Token& b = lex_.peek(1);
    if (a.is_word("template")) {
        return b.is_word("triangle") && lex_.peek(2).is(Tok::lbrace);
    }
    if (a.is_word("variable")) {
        return b.is_word("vector") && lex_.peek(2).is(Tok::lbrace);
    }
    if (a.is_word("vertex") || a.is_word("triangle")) {
        // vertex{"v"} in a triangle's mount is a reference, so a string straight after the brace
        // rules out a head.
        return b.is(Tok::lbrace) && !lex_.peek(2).is(Tok::string);
    }
    return false;
}

// Call only after one of the at_*_head() tests has returned true: the loop takes every word up to
// the '{' and then drops one token unseen. The words are joined by one space, whatever the spacing
// in the document, so the callers can compare with "constant vector". The lexer is left at the
// block's first field.
std::string Reader::take_head()
{
    std::string head;
    while (lex_.peek().is(Tok::word)) {
        if (!head.empty()) {
            head += ' ';
        }
        head += lex_.peek().text;
        lex_.advance();
    }
    lex_.advance();  // the '{' that at_*_head saw
    return head;
}

// Counts braces only: for {a{b}c} the depth goes 1, 2, 1, 0 and the lexer ends up after the last
// brace. Unlike skip_value(), it does not stop at block heads, so a group that is never closed is
// skipped to the end of the document.
void Reader::skip_group()
{
    // At a '{': skips to just past its matching '}'.
    int depth = 0;
    for (;;) {
        const Token& t = lex_.peek();
        if (t.is(Tok::end)) {
            return;
        }
        if (t.is(Tok::lbrace)) {
            ++depth;
        } else if (t.is(Tok::rbrace)) {
            --depth;
            if (depth <= 0) {
                lex_.advance();
                return;
            }
        }
        lex_.advance();
    }
}

// The closing brace is left for the caller, which checks for it. Heads are looked for at depth 0
// only, so one inside inner braces is passed over. When it stops at a head or at the end, the
// caller finds no '}' and can report that.
void Reader::skip_value()
{
    // Skips to the '}' that closes the current field, leaving it; stops
    // early at a block head so that a lost '}' costs one block, not the rest.
    int depth = 0;
    for (;;) {
        const Token& t = lex_.peek();
        if (t.is(Tok::end)) {
            return;
        }
        if (t.is(Tok::lbrace)) {
            ++depth;
        } else if (t.is(Tok::rbrace)) {
            if (depth == 0) {
                return;
            }
            --depth;
        } else if (depth == 0 && t.is(Tok::word) && (at_top_level_head() || at_nested_head())) {
            return;
        }
        lex_.advance();
    }
}

// Consumes the token only when it matches. On a mismatch the token stays, so the caller's
// skip_value() starts from it and a '}' in that place still closes its field.
bool Reader::expect(Tok kind, const char* what)
{
    const Token& t = lex_.peek();
    if (!t.is(kind)) {
        diag_.error(t.line, std::string("expected ") + what + ", found " + describe(t));
        return false;
    }
    lex_.advance();
    return true;
}

// On failure neither `out` nor the lexer changes, so the caller can skip from the offending token.
bool Reader::name_value(std::string& out)
{
    const Token& t = lex_.peek();
    if (!t.is(Tok::string)) {
        diag_.error(t.line, "expected a quoted name, found " + describe(t));
        return false;
    }
    out = t.text;
    lex_.advance();
    return true;
}

// Callers pass allow_this as true only for an object's position and velocity, the two expressions
// that are later evaluated with the id of the object they belong to.
bool Reader::expression_value(Expr& out, bool allow_this)
{
    return parser_.parse(out, allow_this);
}

// Runs a block from just after its '{' to its '}'. field(key, line) is called inside the field's
// braces and must leave the closing one; it returns false when it could not read the value, and
// the rest is then skipped here. nested(head, line) is called after the inner head's '{' and runs
// a body() of its own. The result is false when the block was left open, but the callers go on to
// define and check whatever was collected.
template <typename Field, typename Nested>
bool Reader::body(const char* kind, std::uint32_t head_line, bool in_camera, Field field, Nested nested)
{
    // The kind is more than message text here: "camera" is what allows nested blocks, so a caller
    // that passes another spelling with in_camera set gets nested_block.
    const int mode = !in_camera ? top_block : std::string_view(kind) == "camera" ? camera_mode : nested_block;
    // Set after an error about a stray token, so that a run of them gives one message; the next
    // proper field or nested block clears it.
    bool lost = false;
    closed_line_ = head_line;  // until the closing brace is found
    for (;;) {
        const Token& t = lex_.peek();
        if (t.is(Tok::rbrace)) {
            closed_line_ = t.line;
            lex_.advance();
            return true;
        }
        if (t.is(Tok::end)) {
            diag_.error(head_line, std::string(kind) + " block is not closed: the document ends before its '}'");
            return false;
        }
        if (t.is(Tok::word)) {
            const std::uint32_t line = t.line;
            const bool top = at_top_level_head();
            const bool inner = !top && mode != top_block && at_nested_head();
            // The head is not consumed, so whoever called can read it as the next block. If a
            // triangle lacks its '}' before a vertex head, the triangle is reported and the
            // camera's body() carries on with the vertex. If it was the camera's last block, it
            // takes the camera's '}' as its own, and the camera is the one reported as unclosed.
            if (top || (inner && mode != camera_mode)) {
                diag_.error(head_line, std::string(kind) + " block is not closed: line " + std::to_string(line) +
                                           " starts another block before its '}'");
                return false;
            }
            if (inner) {
                std::string head = take_head();
                nested(head, line);
                lost = false;
                continue;
            }
            std::string key = t.text;
            lex_.advance();
            // Only the word itself has been consumed, so in `foo mass{1}` the error is about foo
            // and mass is still read as a field.
            if (!lex_.peek().is(Tok::lbrace)) {
                if (!lost) {
                    diag_.error(line, "expected '{' after field '" + key + "', found " + describe(lex_.peek()));
                }
                lost = true;
                continue;
            }
            lex_.advance();
            lost = false;
            if (!field(key, line)) {
                skip_value();
            }
            // A value can be read and still leave tokens behind: name{"a" "b"} reads "a", reports
            // "b" here and skips to the brace. If the lexer stands at a block head instead, the
            // skip moves nothing and the loop deals with the head on its next turn.
            const Token& close = lex_.peek();
            if (close.is(Tok::rbrace)) {
                lex_.advance();
            } else {
                diag_.error(close.line, "expected '}' to close field '" + key + "', found " + describe(close));
                skip_value();
                if (lex_.peek().is(Tok::rbrace)) {
                    lex_.advance();
                }
            }
            continue;
        }
        if (!lost) {
            diag_.error(
                t.line, std::string("expected a field name or '}' in the ") + kind + " block, found " + describe(t));
        }
        lost = true;
        // A stray group is dropped whole; taking only its '{' would make its '}' look like the end
        // of this block.
        if (t.is(Tok::lbrace)) {
            skip_group();
        } else {
            lex_.advance();
        }
    }
}

// Loops to the end of the document, and every turn consumes at least one token, which is what
// makes it finish on any input. Block heads have to be tested before settings, since object{ also
// fits the word-and-brace pattern of a setting.
void Reader::read()
{
    for (;;) {
        const Token& t = lex_.peek();
        if (t.is(Tok::end)) {
            break;
        }
        const std::uint32_t line = t.line;
        if (t.is(Tok::word)) {
            if (at_top_level_head()) {
                std::string head = take_head();
                lost_ = false;
                top_level_block(head, line);
                continue;
            }
            // Takes any word followed by '{', known or not; setting() reports the ones it does not
            // know and skips their value, which keeps the braces balanced.
            if (lex_.peek(1).is(Tok::lbrace)) {
                std::string key = t.text;
                lex_.advance();
                lex_.advance();
                lost_ = false;
                setting(key, line);
                continue;
            }
        }
        // Reported each time, even in the middle of a run of stray tokens, because an extra brace
        // usually shows where an earlier block was closed too soon.
        if (t.is(Tok::rbrace)) {
            diag_.error(line, "'}' without a matching '{'");
            lex_.advance();
            continue;
        }
        // One message for each run: `a b c` between two blocks is reported at a, and lost_ keeps b
        // and c quiet until a head or a setting is recognised.
        if (!lost_) {
            diag_.error(line, "expected a block or a setting, found " + describe(t));
        }
        lost_ = true;
        if (t.is(Tok::lbrace)) {
            skip_group();
        } else {
            lex_.advance();
        }
    }
    doc_.last_line = lex_.line();
}

// Entered with the '{' already consumed. The value of air or dt is checked and evaluated but not
// stored in the document; a pending one is kept so that it can be evaluated once the names it uses
// are known.
void Reader::setting(const std::string& key, std::uint32_t line)
{
    if (key != "air" && key != "dt") {
        diag_.error(line, "unknown block kind or setting '" + key + "'");
        skip_value();
    } else {
        Expr& e = scratch_[0];
        if (expression_value(e, false)) {
            if (check_type(e, Type::real, ("the " + key + " setting").c_str())) {
                Value v = eval_.evaluate(e);
                if (v.state == State::pending) {
                    // Copied, not moved, because scratch_[0] is parsed into again by later blocks.
                    keep(Deferred::Target::other, no_ref, 0, Type::real, Expr(e));
                }
            }
        } else {
            skip_value();
        }
    }
    const Token& close = lex_.peek();
    if (close.is(Tok::rbrace)) {
        lex_.advance();
    } else {
        diag_.error(close.line, "expected '}' to close the " + key + " setting, found " + describe(close));
    }
}

void Reader::top_level_block(const std::string& head, std::uint32_t line)
{
    if (head == "constant vector") {
        constant_block(Kind::constant_vector, line);
    } else if (head == "constant real") {
        constant_block(Kind::constant_real, line);
    } else if (head == "template object") {
        template_object_block(line);
    } else if (head == "template connection") {
        template_connection_block(line);
    } else if (head == "object") {
        object_block(line);
    } else if (head == "connection") {
        connection_block(line);
    } else {
        // The only head left of those at_top_level_head() accepts is "camera". A new kind of head
        // needs a branch above this, or it would be read as a camera.
        camera_block(line);
    }
}

// The first definition of a name stands: a second one is reported and gives no_ref, so callers
// must test the id before using it as an index. Interning returns the id that earlier references
// already hold, and so they see the name as defined from here on.
std::uint32_t Reader::define(Kind kind, std::string_view name, std::uint32_t line)
{
    std::uint32_t id = doc_.intern(kind, name);
    NameTable& t = doc_.table(kind);
    if (t.defined(id)) {
        diag_.error(line, std::string(kind_name(kind)) + " " + quoted(name) + " is already defined at line " +
                              std::to_string(t.def_line(id)));
        return no_ref;
    }
    t.define(id, line);
    return id;
}

// Call it straight after the block's own body(), since closed_line_ is overwritten by the next
// one. The index starts as no_ref and the caller fills it in through the reference, before another
// span() can add to the list. When view records are not kept, all blocks write to the one
// unkept_span_, so nothing may be read back from it.
BlockSpan& Reader::span(BlockSpan::Of of, std::uint32_t head_line)
{
    if (!doc_.keep_view_records) {
        return unkept_span_;
    }
    doc_.spans.push_back({head_line, closed_line_, no_ref, of});
    return doc_.spans.back();
}

// An expression of type error fails without a message here; only a proper type that differs from
// the expected one is reported, at the expression's own line.
bool Reader::check_type(const Expr& expr, Type expected, const char* what)
{
    Type actual = expr.type();
    if (actual == Type::error) {
        return false;
    }
    if (actual != expected) {
        diag_.error(expr.line, std::string(what) + " must be " + type_name(expected) + ", found " + type_name(actual));
        return false;
    }
    return true;
}

// Takes over the expression, so callers that parsed into a scratch slot pass a copy. For the four
// targets handled in the switch, id must be a defined name, because it indexes their tables.
std::int32_t Reader::keep(Deferred::Target target, std::uint32_t id, std::uint8_t field, Type expected, Expr&& expr)
{
    Deferred d;
    d.target = target;
    d.id = id;
    d.field = field;
    d.expected = expected;
    d.expr = std::move(expr);
    doc_.deferred.push_back(std::move(d));
    auto index = static_cast<std::int32_t>(doc_.deferred.size() - 1);
    // The cell gets the place of its expression in doc_.deferred, so one can be found from the
    // other; entries must therefore keep their places in the list. Velocities, spring lengths and
    // the rest have no cell to link.
    switch (target) {
    case Deferred::Target::constant_vector:
        doc_.vector_constants[id].deferred = index;
        break;
    case Deferred::Target::constant_real:
        doc_.real_constants[id].deferred = index;
        break;
    case Deferred::Target::position:
        doc_.positions[id].deferred = index;
        break;
    case Deferred::Target::template_field:
        doc_.template_fields[id][field].deferred = index;
        break;
    default:
        break;
    }
    return index;
}

namespace {

// The callbacks return false when this is true, so body() skips the second value and the first one
// stays in force.
bool duplicate(Seen& seen, std::string_view key, std::uint32_t line, Diagnostics& diag)
{
    if (seen.first(key)) {
        return false;
    }
    diag.error(line, "field '" + std::string(key) + "' is given twice");
    return true;
}

void unknown_field(std::string_view key, std::uint32_t line, const char* kind, Diagnostics& diag)
{
    diag.error(line, "unknown field '" + std::string(key) + "' in a " + kind + " block");
}

// Fills body()'s nested parameter for blocks that hold no others. body() calls it only in
// camera_mode, which these blocks do not use.
auto no_nested = [](const std::string&, std::uint32_t) {};

}  // namespace

// The expression is not evaluated here, not even a plain number: every well-typed one goes to
// doc_.deferred, which allows constants to be defined in any order.
void Reader::constant_block(Kind kind, std::uint32_t line)
{
    const char* kname = kind_name(kind);
    const Type expected = kind == Kind::constant_vector ? Type::vector : Type::real;
    Seen seen;
    BlockName name;
    bool has_expr = false;
    Expr expr;
    body(
        kname, line, false,
        [&](std::string_view key, std::uint32_t fline) {
            if (duplicate(seen, key, fline, diag_)) {
                return false;
            }
            if (key == "name") {
                return name_field(name, fline);
            }
            if (key == "expression") {
                // An assignment, not a comparison: the flag is remembered for the checks after
                // body(), and the same value tells body() whether it must skip the rest. The other
                // callbacks use the same form.
                return has_expr = expression_value(expr, false);
            }
            unknown_field(key, fline, kname, diag_);
            return false;
        },
        no_nested);
    BlockSpan& block = span(BlockSpan::Of::constant, line);
    if (!name.read) {
        diag_.error(line, std::string(kname) + " block has no name");
    }
    bool typed = has_expr && check_type(expr, expected, "the expression of a constant");
    if (!has_expr && seen.first("expression")) {
        diag_.error(line, std::string(kname) + " block has no expression");
    }
    // Without a name there is no id and so no cell to hold a value. The expression has had its
    // type checked by now, and the span keeps no_ref as its index.
    if (!name.read) {
        return;
    }
    std::uint32_t id = define(kind, name.text, name.line);
    block.index = id;
    if (id == no_ref) {
        return;
    }
    if (typed) {
        keep(kind == Kind::constant_vector ? Deferred::Target::constant_vector : Deferred::Target::constant_real, id, 0,
             expected, std::move(expr));
    } else {
        Cell& c = kind == Kind::constant_vector ? doc_.vector_constants[id] : doc_.real_constants[id];
        c.done = true;  // failed, and reported
    }
}

// The line is stored even when the name cannot be read. Definitions are reported at this line, not
// at the block's head.
bool Reader::name_field(BlockName& name, std::uint32_t line)
{
    name.line = line;
    return name.read = name_value(name.text);
}

// Gives no_ref both for a missing name and for one already defined. Callers treat the two alike:
// they go on checking the block but store nothing under the id.
std::uint32_t Reader::define_block(Kind kind, const BlockName& name, std::uint32_t head_line)
{
    if (!name.read) {
        diag_.error(head_line, std::string(kind_name(kind)) + " block has no name");
        return no_ref;
    }
    return define(kind, name.text, name.line);
}

// Which template a block uses is not recorded; resolving the name is enough to have it listed as
// pending if it is not defined yet.
bool Reader::template_reference(Kind kind, std::uint32_t line)
{
    std::string name;
    if (!name_value(name)) {
        return false;
    }
    resolve(kind, name, line);
    return true;
}

// Returns false only when the expression could not be parsed. A wrong type is reported but returns
// true, since its tokens have been consumed and body() has nothing to skip. An ill-typed
// expression is not evaluated, and a known value is not stored.
bool Reader::typed_value_field(std::string_view key, Type type, Expr& expr)
{
    if (!expression_value(expr, false)) {
        return false;
    }
    if (check_type(expr, type, ("the " + std::string(key) + " field").c_str()) &&
        eval_.evaluate(expr).state == State::pending) {
        keep(Deferred::Target::other, no_ref, 0, type, Expr(expr));
    }
    return true;
}

void Reader::template_object_block(std::uint32_t line)
{
    Seen seen;
    BlockName name;
    // These have their own storage because all five may be waiting at once when the block ends,
    // which the shared scratch slots could not hold.
    Expr fields[5];
    bool has_field[5] = {false, false, false, false, false};
    body(
        "template object", line, false,
        [&](std::string_view key, std::uint32_t fline) {
            if (duplicate(seen, key, fline, diag_)) {
                return false;
            }
            if (key == "name") {
                return name_field(name, fline);
            }
            int f = template_field_index(key);
            if (f >= 0) {
                return has_field[f] = expression_value(fields[f], false);
            }
            if (key == "gsource" || key == "grecipient") {
                Expr& e = scratch_[1];
                if (!expression_value(e, false)) {
                    return false;
                }
                check_type(e, Type::truth, ("the " + std::string(key) + " field").c_str());
                return true;
            }
            unknown_field(key, fline, "template object", diag_);
            return false;
        },
        no_nested);
    const std::uint32_t id = define_block(Kind::template_object, name, line);
    // Taken from the first template object whose name could be read, whether or not its fields
    // turn out to be good.
    if (name.read && !doc_.have_template_name) {
        doc_.first_template_name = name.text;
        doc_.have_template_name = true;
    }
    for (int f = 0; f < 5; ++f) {
        if (!has_field[f]) {
            continue;
        }
        std::string what = std::string("the ") + template_fields_names[f] + " field";
        bool typed = check_type(fields[f], Type::real, what.c_str());
        Value v = typed ? eval_.evaluate(fields[f]) : Value{};
        // Tested only after the type check and the evaluation, so a template without a usable name
        // still gets the errors in its fields reported.
        if (id == no_ref) {
            continue;
        }
        Cell& c = doc_.template_fields[id][static_cast<std::size_t>(f)];
        if (v.state == State::pending) {
            keep(Deferred::Target::template_field, id, static_cast<std::uint8_t>(f), Type::real, std::move(fields[f]));
        } else {
            c.value = v;
            c.done = true;
        }
    }
}

// Only the name enters the document. The numbers are read for the errors they may hold, and are
// kept only while pending.
void Reader::template_connection_block(std::uint32_t line)
{
    Seen seen;
    BlockName name;
    body(
        "template connection", line, false,
        [&](std::string_view key, std::uint32_t fline) {
            if (duplicate(seen, key, fline, diag_)) {
                return false;
            }
            if (key == "name") {
                return name_field(name, fline);
            }
            if (key == "damp" || key == "k" || key == "tolerance") {
                return typed_value_field(key, Type::real, scratch_[1]);
            }
            unknown_field(key, fline, "template connection", diag_);
            return false;
        },
        no_nested);
    define_block(Kind::template_connection, name, line);
}

void Reader::object_block(std::uint32_t line)
{
    Seen seen;
    BlockName name;
    bool has_position = false, has_velocity = false;
    // Fields may come in any order, and both expressions have to survive until after body(). That
    // is why the template fields below are parsed into slot 2: a mass given after the position
    // would otherwise overwrite it.
    Expr& position = scratch_[0];
    Expr& velocity = scratch_[1];
    body(
        "object", line, false,
        [&](std::string_view key, std::uint32_t fline) {
            if (duplicate(seen, key, fline, diag_)) {
                return false;
            }
            if (key == "name") {
                return name_field(name, fline);
            }
            if (key == "template") {
                return template_reference(Kind::template_object, fline);
            }
            if (key == "position") {
                return has_position = expression_value(position, true);
            }
            if (key == "velocity") {
                return has_velocity = expression_value(velocity, true);
            }
            if (template_field_index(key) >= 0 || key == "gsource" || key == "grecipient") {
                return typed_value_field(key, template_field_index(key) >= 0 ? Type::real : Type::truth, scratch_[2]);
            }
            unknown_field(key, fline, "object", diag_);
            return false;
        },
        no_nested);
    // Counts blocks, not names, so a nameless or repeated object is included.
    ++doc_.object_count;
    const std::uint32_t id = define_block(Kind::object, name, line);
    span(BlockSpan::Of::object, line).index = id;
    if (!has_position && seen.first("position")) {
        diag_.error(line, "object block has no position");
    }
    const bool position_typed = has_position && check_type(position, Type::vector, "a position");
    const bool velocity_typed = has_velocity && check_type(velocity, Type::vector, "a velocity");
    if (id == no_ref) {
        return;
    }
    Cell& cell = doc_.positions[id];
    if (position_typed) {
        // Here the flag is up just while the object's own position is evaluated, the moment when
        // an expression could lead back to this cell through `this` or the object's own name,
        // before the cell has a value.
        cell.evaluating = true;
        Value v = eval_.evaluate(position, id);
        cell.evaluating = false;
        if (v.state == State::pending) {
            keep(Deferred::Target::position, id, 0, Type::vector, Expr(position));
        } else {
            // Elsewhere an opaque value may pass, but a position has to be a point that others can
            // measure from, so it is reported and stored as failed.
            if (v.state == State::opaque) {
                diag_.error(position.line, "the position of object " + quoted(name.text) +
                                               " adds a real to a vector and has no place");
                v.state = State::failed;
            }
            cell.value = v;
            cell.done = true;
        }
    } else {
        // No value will come for a missing or ill-typed position, so the cell is marked as
        // finished, not left looking as if it were still waiting.
        cell.done = true;
    }
    // Comes after the position has been dealt with, so that a velocity written in terms of `this`
    // finds that cell already filled or deferred. A known velocity is not stored.
    if (velocity_typed) {
        Value v = eval_.evaluate(velocity, id);
        if (v.state == State::pending) {
            keep(Deferred::Target::velocity, id, 0, Type::vector, Expr(velocity));
        }
    }
}

void Reader::connection_block(std::uint32_t line)
{
    Seen seen;
    BlockName name;
    std::string ends[2];
    std::uint32_t connect_line = line;
    bool has_connect = false, has_length = false;
    Expr& length = scratch_[0];
    body(
        "connection", line, false,
        [&](std::string_view key, std::uint32_t fline) {
            if (duplicate(seen, key, fline, diag_)) {
                return false;
            }
            if (key == "name") {
                return name_field(name, fline);
            }
            if (key == "template") {
                return template_reference(Kind::template_connection, fline);
            }
            if (key == "connect") {
                connect_line = fline;
                // Stops at the first part that does not fit, so has_connect is true only when both
                // names were read; ends[0] may be filled although it is false.
                return has_connect = name_value(ends[0]) && expect(Tok::comma, "',' between the two objects") &&
                                     name_value(ends[1]);
            }
            if (key == "length") {
                return has_length = expression_value(length, false);
            }
            if (key == "damp" || key == "k" || key == "tolerance") {
                return typed_value_field(key, Type::real, scratch_[2]);
            }
            unknown_field(key, fline, "connection", diag_);
            return false;
        },
        no_nested);
    ++doc_.connection_count;
    const std::uint32_t id = define_block(Kind::connection, name, line);
    BlockSpan& block = span(BlockSpan::Of::spring, line);
    std::uint32_t a = no_ref, b = no_ref;
    if (!has_connect) {
        if (seen.first("connect")) {
            diag_.error(line, "connection block has no connect field");
        }
    } else {
        a = resolve(Kind::object, ends[0], connect_line);
        b = resolve(Kind::object, ends[1], connect_line);
        // Names are interned, so equal ids mean the same object, even one that is not defined yet.
        if (a == b) {
            diag_.error(connect_line, "connection joins object " + quoted(ends[0]) + " to itself");
        } else {
            if (doc_.keep_view_records) {
                // The index is taken before the push, so the first spring gets 0. The connection's
                // id may be no_ref here: a spring without a usable name is still recorded between
                // its objects.
                block.index = static_cast<std::uint32_t>(doc_.springs.size());
                doc_.springs.push_back({{a, b}, id});
            }
            // The table keeps the line of the first connection for the pair, so a third one is
            // reported against the first, not the second.
            auto [first_line, inserted] = doc_.spring_pairs.try_emplace(pair_key(a, b), connect_line);
            if (!inserted) {
                diag_.error(connect_line, "objects " + quoted(ends[0]) + " and " + quoted(ends[1]) +
                                              " are already joined by the connection at line " +
                                              std::to_string(*first_line));
            }
        }
    }
    if (!has_length) {
        if (seen.first("length")) {
            diag_.error(line, "connection block has no length");
        }
        return;
    }
    if (!check_type(length, Type::real, "a length")) {
        return;
    }
    // A missing connect field or an object joined to itself has been reported already, and neither
    // leaves two objects to compare the length with.
    if (has_connect && a != b) {
        // The length must measure the spring's own two objects.
        std::vector<std::uint32_t>& named = named_objects_;
        // Collects the different objects whose positions the length uses. A length from a to b
        // gives {a, b} in either order and passes, however often each is mentioned. A third object
        // makes the size 3 and fails, and so does a alone.
        named.clear();
        for (const Node& n : length.nodes) {
            if (n.kind == NodeKind::object_position && std::find(named.begin(), named.end(), n.ref) == named.end()) {
                named.push_back(n.ref);
            }
        }
        const bool same = named.size() == 2 && std::find(named.begin(), named.end(), a) != named.end() &&
                          std::find(named.begin(), named.end(), b) != named.end();
        if (!same) {
            std::string list;
            for (std::size_t i = 0; i < named.size() && i < 4; ++i) {
                list += (i == 0 ? "" : ", ") + quoted(doc_.table(Kind::object).name(named[i]));
            }
            diag_.error(length.line, "the length measures " + (named.empty() ? std::string("no object") : list) +
                                         ", not the connected objects " + quoted(ends[0]) + " and " + quoted(ends[1]));
        }
    }
    // Done even when the length measures the wrong objects, so both problems show up in one run.
    Value v = eval_.evaluate(length);
    if (v.state == State::pending) {
        keep(Deferred::Target::spring_length, no_ref, 0, Type::real, Expr(length));
    } else if (v.state == State::known) {
        // Written as a negated comparison so that NaN, for which every ordered comparison is
        // false, is rejected together with zero and negative lengths.
        if (!(v.v.x > 0.0)) {
            diag_.error(length.line, "the rest length is not greater than zero");
        } else {
            doc_.spring_lengths.add(v.v.x);
        }
    }
}

void Reader::camera_block(std::uint32_t line)
{
    Seen seen;
    BlockName name;
    // Has to be read before present is set. Later cameras are checked in full, but only the first
    // one fills doc_.camera.
    const bool first = !doc_.camera.present;
    if (first) {
        doc_.camera.present = true;
        doc_.camera.line = line;
    }
    // Defers every well-typed camera value without trying to evaluate it, and returns its place in
    // doc_.deferred. An ill-typed one gives -1, which is stored in the camera as it is.
    auto keep_camera = [&](Expr& e, Type want, const char* what) -> std::int32_t {
        if (!check_type(e, want, what)) {
            return -1;
        }
        return keep(Deferred::Target::other, no_ref, 0, want, Expr(e));
    };
    body(
        "camera", line, true,
        [&](std::string_view key, std::uint32_t fline) {
            if (duplicate(seen, key, fline, diag_)) {
                return false;
            }
            // The scratch slots are needed only during one callback, since keep_camera() stores
            // copies. This matters because the nested blocks, read between the camera's fields,
            // use the same slots.
            Expr& e = scratch_[0];
            if (key == "name") {
                return name_field(name, fline);
            }
            if (key == "window") {
                Expr& h = scratch_[1];
                // Both numbers are parsed before either is kept, so a window with an unreadable
                // height leaves no width behind.
                if (!expression_value(e, false) || !expect(Tok::comma, "',' between width and height") ||
                    !expression_value(h, false)) {
                    return false;
                }
                std::int32_t w = keep_camera(e, Type::real, "the window width");
                std::int32_t hh = keep_camera(h, Type::real, "the window height");
                if (first) {
                    doc_.camera.window[0] = w;
                    doc_.camera.window[1] = hh;
                }
                return true;
            }
            if (key == "mount" || key == "lookat") {
                if (!expression_value(e, false)) {
                    return false;
                }
                std::int32_t i = keep_camera(e, Type::vector, key == "mount" ? "the camera mount" : "the lookat point");
                if (first) {
                    (key == "mount" ? doc_.camera.mount : doc_.camera.lookat) = i;
                }
                return true;
            }
            if (key == "samplerate") {
                if (!expression_value(e, false)) {
                    return false;
                }
                keep_camera(e, Type::real, "the sample rate");
                return true;
            }
            if (key == "orbit") {
                if (!expression_value(e, false)) {
                    return false;
                }
                check_type(e, Type::truth, "the orbit field");
                return true;
            }
            unknown_field(key, fline, "camera", diag_);
            return false;
        },
        [&](const std::string& head, std::uint32_t hline) {
            if (head == "template triangle") {
                template_triangle_block(hline);
            } else if (head == "variable vector") {
                variable_vector_block(hline);
            } else if (head == "vertex") {
                vertex_block(hline);
            } else {
                // What remains of the heads at_nested_head() accepts is "triangle"; a new nested
                // head needs its own branch before this.
                triangle_block(hline);
            }
        });
    if (name.read) {
        define(Kind::camera, name.text, name.line);
    }
}

void Reader::template_triangle_block(std::uint32_t line)
{
    Seen seen;
    BlockName name;
    body(
        "template triangle", line, true,
        [&](std::string_view key, std::uint32_t fline) {
            if (duplicate(seen, key, fline, diag_)) {
                return false;
            }
            if (key == "name") {
                return name_field(name, fline);
            }
            unknown_field(key, fline, "template triangle", diag_);
            return false;
        },
        no_nested);
    define_block(Kind::template_triangle, name, line);
}

void Reader::variable_vector_block(std::uint32_t line)
{
    Seen seen;
    BlockName name;
    bool has_function = false;
    Expr& function = scratch_[0];
    body(
        "variable vector", line, true,
        [&](std::string_view key, std::uint32_t fline) {
            if (duplicate(seen, key, fline, diag_)) {
                return false;
            }
            if (key == "name") {
                return name_field(name, fline);
            }
            if (key == "function") {
                return has_function = expression_value(function, false);
            }
            unknown_field(key, fline, "variable vector", diag_);
            return false;
        },
        no_nested);
    // Counted even if the block is then given up for a bad name or function.
    ++doc_.variable_vector_count;
    const std::uint32_t id = define_block(Kind::variable_vector, name, line);
    if (!has_function) {
        if (seen.first("function")) {
            diag_.error(line, "variable vector block has no function");
        }
        return;
    }
    // The function is the simulator's to evaluate (it adds the template's
    // radius, a real, to a vector); only its type and references are checked
    // here, and the object it follows is read from its shape: the object
    // whose position has the centre's subtracted from it.
    if (!check_type(function, Type::vector, "the function of a variable vector")) {
        return;
    }
    std::uint32_t follows = no_ref, centre = no_ref;
    std::vector<std::uint32_t>& named = named_objects_;
    named.clear();
    for (const Node& n : function.nodes) {
        // For object{"a"}.position - object{"c"}.position the subtract node has a on its left and
        // c on its right, so the vector follows a around centre c. The first such node in the list
        // decides; later ones are ignored. The operands are looked up only after the kind is known
        // to be subtract.
        if (n.kind == NodeKind::subtract && follows == no_ref) {
            const Node& l = function.nodes[static_cast<std::size_t>(n.a)];
            const Node& r = function.nodes[static_cast<std::size_t>(n.b)];
            if (l.kind == NodeKind::object_position && r.kind == NodeKind::object_position) {
                follows = l.ref;
                centre = r.ref;
            }
        }
        if (n.kind == NodeKind::object_position && std::find(named.begin(), named.end(), n.ref) == named.end()) {
            named.push_back(n.ref);
        }
    }
    // Without such a difference, a single object named in the function, however often, is the one
    // followed, and centre stays no_ref. Two different objects leave the choice open, which is
    // reported below.
    if (follows == no_ref && named.size() == 1) {
        follows = named[0];
    }
    if (follows == no_ref) {
        diag_.error(function.line, "cannot tell which object the variable vector follows");
        return;
    }
    if (id != no_ref) {
        doc_.variable_vectors[id] = {follows, centre};
    }
}

void Reader::vertex_block(std::uint32_t line)
{
    Seen seen;
    BlockName name;
    std::string mount;
    std::uint32_t mount_line = line;
    bool has_mount = false;
    body(
        "vertex", line, true,
        [&](std::string_view key, std::uint32_t fline) {
            if (duplicate(seen, key, fline, diag_)) {
                return false;
            }
            if (key == "name") {
                return name_field(name, fline);
            }
            if (key == "mount") {
                mount_line = fline;
                const Token& a = lex_.peek();
                if (!a.is_word("variable")) {
                    diag_.error(a.line, "expected variable vector{...} in the mount, found " + describe(a));
                    return false;
                }
                lex_.advance();
                if (!lex_.peek().is_word("vector")) {
                    diag_.error(lex_.peek().line, "expected vector after variable, found " + describe(lex_.peek()));
                    return false;
                }
                lex_.advance();
                // The '}' consumed here closes the inner vector{...}; the one that closes the
                // mount field is left for body().
                return has_mount = expect(Tok::lbrace, "'{'") && name_value(mount) && expect(Tok::rbrace, "'}'");
            }
            unknown_field(key, fline, "vertex", diag_);
            return false;
        },
        no_nested);
    ++doc_.vertex_count;
    const std::uint32_t id = define_block(Kind::vertex, name, line);
    if (!has_mount) {
        if (seen.first("mount")) {
            diag_.error(line, "vertex block has no mount");
        }
        return;
    }
    // Resolved even if the vertex has no usable id, so a mount on a name that is never defined is
    // still listed as pending, at the line of the mount field.
    std::uint32_t vv = resolve(Kind::variable_vector, mount, mount_line);
    if (id != no_ref) {
        doc_.vertices[id].variable_vector = vv;
    }
}

void Reader::triangle_block(std::uint32_t line)
{
    Seen seen;
    Triangle tri;
    tri.line = line;
    std::uint32_t mount_line = line;
    bool has_mount = false;
    std::uint32_t depends = 0;
    std::string a, b;
    body(
        "triangle", line, true,
        [&](std::string_view key, std::uint32_t fline) {
            // A triangle gives depend once for each edge, so that key is exempt from the duplicate
            // check and is counted in `depends`.
            if (key != "depend" && duplicate(seen, key, fline, diag_)) {
                return false;
            }
            if (key == "template") {
                std::string t;
                if (!name_value(t)) {
                    return false;
                }
                resolve(Kind::template_triangle, t, fline);
                return true;
            }
            if (key == "mount") {
                mount_line = fline;
                for (;;) {
                    const Token& v = lex_.peek();
                    if (!v.is_word("vertex")) {
                        diag_.error(v.line, "expected vertex{...} in the mount, found " + describe(v));
                        return false;
                    }
                    std::uint32_t vline = v.line;
                    lex_.advance();
                    if (!expect(Tok::lbrace, "'{'") || !name_value(a) || !expect(Tok::rbrace, "'}'")) {
                        return false;
                    }
                    std::uint32_t vid = resolve(Kind::vertex, a, vline);
                    // The array has room for three, but counting goes on, so that a mount with
                    // five vertices is reported as five. The names past the third are still
                    // resolved.
                    if (tri.vertex_count < 3) {
                        tri.vertex[tri.vertex_count] = vid;
                    }
                    ++tri.vertex_count;
                    if (!lex_.peek().is(Tok::comma)) {
                        break;
                    }
                    lex_.advance();
                }
                has_mount = true;
                return true;
            }
            if (key == "depend") {
                const Token& c = lex_.peek();
                if (!c.is_word("connection")) {
                    diag_.error(c.line, "expected connection{...} in the depend field, found " + describe(c));
                    return false;
                }
                lex_.advance();
                if (!expect(Tok::lbrace, "'{'")) {
                    return false;
                }
                // The names go into the two strings the mount also uses; that is harmless because
                // each name is resolved to an id before its string is used again.
                std::string* ends[2] = {&a, &b};
                for (int i = 0; i < 2; ++i) {
                    const Token& o = lex_.peek();
                    if (!o.is_word("object")) {
                        diag_.error(o.line, "expected object{...} in the depend field, found " + describe(o));
                        return false;
                    }
                    lex_.advance();
                    if (!expect(Tok::lbrace, "'{'") || !name_value(*ends[i]) || !expect(Tok::rbrace, "'}'")) {
                        return false;
                    }
                    if (i == 0 && !expect(Tok::comma, "',' between the two objects")) {
                        return false;
                    }
                }
                if (!expect(Tok::rbrace, "'}' closing the connection")) {
                    return false;
                }
                std::uint32_t ia = resolve(Kind::object, a, fline);
                std::uint32_t ib = resolve(Kind::object, b, fline);
                // Capped like the vertices: a fourth depend line is counted for the message but
                // not stored.
                if (depends < 3) {
                    tri.depend[depends][0] = ia;
                    tri.depend[depends][1] = ib;
                    tri.depend_line[depends] = fline;
                }
                ++depends;
                return true;
            }
            unknown_field(key, fline, "triangle", diag_);
            return false;
        },
        no_nested);
    ++doc_.triangle_blocks;
    BlockSpan& block = span(BlockSpan::Of::triangle, line);
    if (!has_mount) {
        if (seen.first("mount")) {
            diag_.error(line, "triangle block has no mount");
        }
        return;
    }
    // A triangle without exactly three vertices is dropped, and its span keeps no_ref. A wrong
    // number of depend lines is only reported, and the triangle is still recorded.
    if (tri.vertex_count != 3) {
        diag_.error(mount_line, "a triangle is mounted on three vertices, not " + std::to_string(tri.vertex_count));
        return;
    }
    if (depends != 3) {
        diag_.error(line, "a triangle has one depend line for each of its three edges, not " + std::to_string(depends));
    }
    // With two depend lines this is 2 and the third row is not filled; with five it is 3. Readers
    // of tri.depend must go by this count.
    tri.depend_count = depends < 3 ? depends : 3;
    block.index = static_cast<std::uint32_t>(doc_.triangles.size());
    doc_.triangles.push_back(tri);
}

}  // namespace check

#pragma once

// The document is written as fixed literals with conversions filled in, in
// printf's notation: %s takes a Name, %d an int and %lf a number formatted
// once beforehand (FixedText). A literal is a template argument: its
// conversions are found while compiling, the arguments are checked against
// them, and writing it reserves room once and copies its fixed pieces with
// the arguments' text between them.

#include <algorithm>
#include <array>
#include <cstddef>
#include <string_view>
#include <type_traits>
#include <utility>

#include "scene/block_copy.hpp"
#include "scene/name.hpp"
#include "scene/number_text.hpp"
#include "scene/output_sink.hpp"

namespace scene {

template <std::size_t N>
struct Literal {
    // NOLINTNEXTLINE(google-explicit-constructor): literals are written inline as template arguments.
    consteval Literal(const char (&source)[N]) { std::copy_n(source, N, text.data()); }

    constexpr std::string_view view() const { return {text.data(), N - 1}; }

    std::array<char, N> text{};
};

enum class Conversion { name, integer, fixed };

namespace detail {

struct Piece {
    std::size_t begin = 0;
    std::size_t length = 0;
};

// Length of the conversion that starts at text[at] (a '%'). Anything but
// %s, %d and %lf is refused while compiling.
consteval std::size_t conversion_length(std::string_view text, std::size_t at)
{
    const std::string_view rest = text.substr(at);
    if (rest.starts_with("%s") || rest.starts_with("%d")) {
        return 2;
    }
    if (rest.starts_with("%lf")) {
        return 3;
    }
    throw "a literal may only hold the conversions %s, %d and %lf";
}

consteval Conversion conversion_at(std::string_view text, std::size_t at)
{
    switch (text[at + 1]) {
    case 's':
        return Conversion::name;
    case 'd':
        return Conversion::integer;
    default:
        return Conversion::fixed;
    }
}

consteval std::size_t count_conversions(std::string_view text)
{
    std::size_t count = 0;
    for (std::size_t at = 0; at < text.size();) {
        if (text[at] == '%') {
            at += conversion_length(text, at);
            ++count;
        } else {
            ++at;
        }
    }
    return count;
}

template <std::size_t Count>
struct Layout {
    std::array<Conversion, Count> conversions{};
    std::array<Piece, Count + 1> pieces{};
    std::size_t fixed_length = 0;  // all pieces together
};

template <std::size_t Count>
consteval Layout<Count> lay_out(std::string_view text)
{
    Layout<Count> layout;
    std::size_t piece = 0;
    std::size_t piece_begin = 0;
    for (std::size_t at = 0; at < text.size();) {
        if (text[at] != '%') {
            ++at;
            continue;
        }
        layout.pieces[piece] = {piece_begin, at - piece_begin};
        layout.conversions[piece] = conversion_at(text, at);
        layout.fixed_length += at - piece_begin;
        ++piece;
        at += conversion_length(text, at);
        piece_begin = at;
    }
    layout.pieces[piece] = {piece_begin, text.size() - piece_begin};
    layout.fixed_length += text.size() - piece_begin;
    return layout;
}

template <Literal L>
struct Parsed {
    static constexpr std::size_t count = count_conversions(L.view());
    static constexpr Layout<count> layout = lay_out<count>(L.view());
    // The literal with a block of padding, so that every piece can be copied
    // in whole blocks without reading past the array.
    static constexpr std::array<char, L.text.size() + copy_block> padded = [] {
        std::array<char, L.text.size() + copy_block> text{};
        std::copy(L.text.begin(), L.text.end(), text.begin());
        return text;
    }();

    template <std::size_t Index>
    static char* copy_piece(char* destination)
    {
        constexpr Piece piece = layout.pieces[Index];
        return copy_in_blocks(destination, padded.data() + piece.begin, piece.length);
    }

    static std::string_view piece(std::size_t index)
    {
        return L.view().substr(layout.pieces[index].begin, layout.pieces[index].length);
    }
};

template <Conversion C, typename T>
constexpr void check_argument()
{
    if constexpr (C == Conversion::name) {
        static_assert(std::is_same_v<T, Name>, "%s takes a scene::Name");
    } else if constexpr (C == Conversion::integer) {
        static_assert(std::is_same_v<T, int>, "%d takes an int");
    } else {
        static_assert(std::is_same_v<T, FixedText>, "%lf takes a FixedText, formatted once");
    }
}

// The most bytes an argument can take.
inline std::size_t bound_of(const Name& name)
{
    return name.size();
}
inline std::size_t bound_of(int /*value*/)
{
    return max_decimal_length;
}
inline std::size_t bound_of(const FixedText& number)
{
    return number.size();
}

inline char* write_argument(char* destination, const Name& name)
{
    return name.copy_to(destination);
}
inline char* write_argument(char* destination, int value)
{
    return write_decimal(destination, value);
}
inline char* write_argument(char* destination, const FixedText& number)
{
    return number.copy_to(destination);
}

// The general path, for a line longer than the whole buffer (a prefix of
// some megabytes): piece by piece through the sink's own copy.
inline void put_argument(OutputSink& out, const Name& name)
{
    out.put(name.view());
}
inline void put_argument(OutputSink& out, int value)
{
    char text[max_decimal_length];
    out.put(std::string_view(text, static_cast<std::size_t>(write_decimal(text, value) - text)));
}
inline void put_argument(OutputSink& out, const FixedText& number)
{
    out.put(number.view());
}

template <Literal L, std::size_t... I, typename... Args>
void emit_oversized(OutputSink& out, std::index_sequence<I...> /*unused*/, const Args&... arguments)
{
    using P = Parsed<L>;
    out.put(P::piece(0));
    ((put_argument(out, arguments), out.put(P::piece(I + 1))), ...);
}

template <Literal L, std::size_t... I, typename... Args>
inline void emit_pieces(OutputSink& out, std::index_sequence<I...> indices, const Args&... arguments)
{
    using P = Parsed<L>;
    (check_argument<P::layout.conversions[I], Args>(), ...);
    const std::size_t bound = P::layout.fixed_length + (std::size_t{0} + ... + bound_of(arguments));
    char* cursor = out.reserve(bound);
    if (cursor == nullptr) [[unlikely]] {
        emit_oversized<L>(out, indices, arguments...);
        return;
    }
    cursor = P::template copy_piece<0>(cursor);
    ((cursor = write_argument(cursor, arguments), cursor = P::template copy_piece<I + 1>(cursor)), ...);
    out.commit(cursor);
}

}  // namespace detail

// Writes literal L with its conversions filled from the arguments, in order.
template <Literal L, typename... Args>
inline void emit(OutputSink& out, const Args&... arguments)
{
    static_assert(
        sizeof...(Args) == detail::Parsed<L>::count, "the arguments must match the literal's conversions one for one");
    detail::emit_pieces<L>(out, std::index_sequence_for<Args...>{}, arguments...);
}

}  // namespace scene

#!/usr/bin/env python3
"""Switches checks off one at a time and tells whether the checker's test
suite notices.

The catalogue (the default mode). The catalogue (src/language/catalogue.hpp)
lists every diagnostic the readers of documents give, one row an id. For
each id, a build of its own has that one diagnostic silenced:
Diagnostics::emit drops it, so that it is neither written nor counted (the
build option LANGUAGE_SILENCED_DIAGNOSTIC compiles only
src/language/diagnostics.cpp anew). The test target is then built and the
suite run. An id is "caught" when the suite fails.

Comparisons (--flips). Every binary comparison in the C++ files given
(files, or folders for the .cpp files directly in them; by default
src/check/verify, src/check/model and src/language) is flipped in turn:
< to <=, > to >=, <= to <, >= to >, == to != and != to ==. clang-format puts
a space on both sides of a binary operator, and none inside template
brackets or includes, so " < " and its kind are the comparisons; comments
and literals are skipped. Each flip is made in a copy of the tree under
--work (never in the repository), the test targets are built in that copy's
build folder, where only the flipped file recompiles, and the suites are
run: the checker's tests (its slowest tests last, so that a flip a quick
test catches is not held up by them), then the generator's, which run the
checker too, then ellipsoid-set's, which reads documents with the same front
end. The copies are built with the sanitizers, as CI's asan preset, and the
standard library's checks of indices. A flip is "caught" when a suite fails,
hangs or the flipped tree does not build; "equivalent" when it passes and
the table EQUIVALENT below says why no input can tell the two apart; "NOT
CAUGHT" otherwise. A flip that is listed as equivalent and is caught anyway,
and a row of the table that matches no flip, are errors of the table.

Usage: tools/switch_off_checks.py [--work DIR] [--jobs N] [--only TEXT]
       tools/switch_off_checks.py --flips [PATH ...] [--work DIR] [--jobs N]
                                  [--parallel N] [--only TEXT] [--again]
                                  [--list] [--no-sanitizers] [--skip-equivalent]
  --work       where the builds live (default /tmp/switch-off-checks)
  --jobs       build jobs, per copy of the tree
  --only       tries only the ids (or the flips, by "file:line text") that
               contain TEXT
  --parallel   flips tried at once, each in its own copy and build folder
  --again      tries only the flips the last run did not catch
  --list       lists the flips and what the table says of them, builds nothing
  --no-sanitizers    builds the copies plain: faster, blind to reads past the end
  --skip-equivalent  takes the table's word for the flips it lists
Exit status: 0 when every id is caught, or every flip is caught or listed as
equivalent (and the table has no stale row); 1 otherwise.
"""

import argparse
import json
import os
import queue
import re
import shutil
import signal
import subprocess
import sys
import threading
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
CATALOGUE = os.path.join(ROOT, "src", "language", "catalogue.hpp")
TEST_TARGET = "ellipsoid_check_tests"
TEST_BINARY = os.path.join("tests", "check", "ellipsoid_check_tests")
GENERATOR_TEST_TARGET = "generator_tests"
GENERATOR_TEST_BINARY = os.path.join("tests", "generator_tests")
SET_TEST_TARGET = "ellipsoid_set_tests"
SET_TEST_BINARY = os.path.join("tests", "set", "ellipsoid_set_tests")
ROW = re.compile(r"^\s*X\((\w+),\s*(error|warning)\s*,", re.M)

DEFAULT_FLIP_PATHS = ["src/check/verify", "src/check/model", "src/language"]
FLIPPED = {"<": "<=", "<=": "<", ">": ">=", ">=": ">", "==": "!=", "!=": "=="}
COMPARISON = re.compile(r"(?<= )(<=|>=|==|!=|<|>)(?= )")
# As the asan preset builds and runs the suite in CI, with the standard
# library's own checks of indices on top (they see a read one past the end
# of a vector<bool>, which AddressSanitizer does not): a flip that reads past
# the end of an array is caught, though a plain build may not notice.
SANITIZER_FLAGS = ("-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer "
                   "-D_GLIBCXX_ASSERTIONS")
SANITIZER_ENVIRONMENT = {"ASAN_OPTIONS": "detect_leaks=1:detect_stack_use_after_return=1:strict_string_checks=1",
                         "UBSAN_OPTIONS": "print_stacktrace=1:halt_on_error=1"}
FAILED_TEST = re.compile(r"\[  FAILED  \] ([A-Za-z_][\w/]*\.[\w/]+)")
STOPPED_BY = [("ERROR: AddressSanitizer", "AddressSanitizer"), (": runtime error: ", "UndefinedBehaviorSanitizer"),
              ("Assertion '", "an assertion of the standard library"),
              ("terminate called", "an exception no one catches")]
SLOW_TEST_SECONDS = 1.0

# Reasons the front end's stencils share: which blocks the lexer takes whole
# changes no token the reader reads.
R_TAIL = ("no pole (center, end1, end2) nor node holds the letter, and every pattern follows a tail with '\"' or "
          "'->': a tail with it fits no stencil either way")
R_DIGIT = ("a tail that starts with the digit is then read by the loop for poles and parse_tail, whose rules for a "
           "node's indices are scan_index's: the same hole, or the same refusal")
R_ORDER = ("the order of a head's stencils and how many it keeps only set which is tried first and which are "
           "dropped; a block is read as its own tokens whichever stencil takes it, and lexed token by token when none "
           "does")
R_LEARN = ("it only sets how soon learning is tried again on the head; a block no stencil takes is lexed token by "
           "token, which reads the same")

# The flips no test can catch, because the program does the same either way.
# Each row: the file, a piece of the line's text that holds the operator
# (the line number moves, the text rarely does), the operator as it stands
# in the source, and why the flip changes nothing.
EQUIVALENT = [
    # The model.
    ("src/check/model/model.cpp", "line >= last_", ">=",
     "a line equal to the one before is then kept in full, with the far lines, and comes back the same"),
    ("src/check/model/model.cpp", "records.size() < need", "<",
     "resizing the records to the size they have changes nothing"),
    ("src/check/model/settle.cpp", "first_unsettled(w.program, w.self, own == 0", "==",
     "first_unsettled gives the same key whether or not it is told it is the value's own; only the line it sets, "
     "which run_woken does not use, differs"),
    # The basis.
    ("src/check/verify/basis.cpp", "semi[k].v.x < 0.0", "<",
     "a semi-axis of zero fails its value rule, so none known here is 0"),
    ("src/check/verify/basis.cpp", "std::fabs(norm(xu.v) - 1.0) <= tolerance", "<=",
     "the values compared are never equal: a norm within 1e-9 of 1 less 1 is a multiple of 2^-53, and 1e-9 is not"),
    ("src/check/verify/basis.cpp", "std::fabs(norm(yu.v) - 1.0) <= tolerance", "<=",
     "the values compared are never equal: a norm within 1e-9 of 1 less 1 is a multiple of 2^-53, and 1e-9 is not"),
    ("src/check/verify/basis.cpp", "std::fabs(norm(zu.v) - 1.0) <= tolerance", "<=",
     "the values compared are never equal: a norm within 1e-9 of 1 less 1 is a multiple of 2^-53, and 1e-9 is not"),
    ("src/check/verify/basis.cpp", "dot(cross(xu.v, yu.v), zu.v) > 0.0", ">",
     "units orthonormal to within 1e-9 have a triple product within 1e-8 of 1 or -1, never 0"),
    # The bodies of a scene.
    ("src/check/verify/scene_bodies.cpp", "first_end < scene.of_mass.size()", "<",
     "a spring's ends are ids of the objects' name table, all below its size"),
    ("src/check/verify/scene_bodies.cpp", "spring.ordinal < scene.of_spring.size()", "<",
     "the ordinals number the springs as they are joined, all below their count"),
    # The surface.
    ("src/check/verify/topology.cpp", "if ((size_ + 1) * 2 > keys_.size())", ">",
     "growing the open edges' table one entry sooner moves only the slots its entries sit in: find, erase and "
     "for_each give the same edges, and their problems are sorted afterwards"),
    ("src/check/verify/topology.cpp", "i <= j ? (i < h", "<=",
     "the slot after a hole is never the hole: the probe meets an empty slot before it comes round, the table being "
     "at most half full"),
    ("src/check/verify/topology.cpp", "from.first.triangle < into.first.triangle", "<",
     "two roots never have one first face: a face is the first of the one piece it is added to, and a root joined "
     "into another is a root no more"),
    ("src/check/verify/topology.cpp", "mass_a == mass_b", "==",
     "no edge then runs along a spring (of two ends of one object, one fails its claim), and an edge kept in full "
     "is counted and reported as one along a spring is"),
    ("src/check/verify/topology.cpp", "if (claimed_[mass] == no_id)", "==",
     "no object is then claimed, so no edge runs along a spring, and an edge kept in full is counted and reported as "
     "one along a spring is"),
    ("src/check/verify/topology.cpp", "const bool forward = a < b", "<",
     "a triangle with a vertex twice is turned away before it is added, so a and b differ"),
    ("src/check/verify/topology.cpp", "index < piece.first.triangle", "<",
     "faces are added in the order of their indices, so a piece's first face is below the index of the one added"),
    ("src/check/verify/topology.cpp", "piece.first_mass < scene.of_mass.size()", "<",
     "the first mass is an object the document defines, and of_mass has an entry for every name of an object"),
    ("src/check/verify/topology.cpp", "return a.line < b.line", "<", "reached only when the lines differ"),
    ("src/check/verify/topology.cpp", "a.message < b.message", "<", "reached only when the messages differ"),
    ("src/check/verify/topology.cpp", "a.triangle < b.triangle", "<",
     "two problems on one line with one message are of two triangles, whose indices differ"),
    # The spheres' overlap.
    ("src/check/verify/sphere_overlap.cpp", "own.object < scene.of_mass.size()", "<",
     "own fields are kept for objects read, ids of the objects' name table, and of_mass has an entry for each"),
    ("src/check/verify/start_overlap.cpp", "size < 2 * spheres_.size()", "<",
     "the table's size changes only which cells share a bucket, and a scan passes over the spheres of other cells: "
     "it meets the same spheres in the same order"),
    ("src/check/verify/start_overlap.cpp", "body < radius_warned.size()", "<",
     "check_sphere_overlap gives an entry for each body, so a body's index is below the size, and at most it"),
    ("src/check/verify/start_overlap.cpp", "n < boxes.size()", "<",
     "at n equal to the size, m starts past the end too, and the inner loop's body does not run"),
    # The time step.
    ("src/check/verify/time_step.cpp", "along > 0.0", ">",
     "along is w L0 / L, never negative; at 0 the spring's g is 0, which adds nothing to a sweep or to the bound"),
    ("src/check/verify/time_step.cpp", "pivot > 0.0 ? 1 : 0", ">",
     "a pivot of 0 has just been made the least negative double, so the pivot counted is never 0"),
    # The pivots of sigma I - m for a 3 x 3 block m: sigma is above the
    # block's top eigenvalue by 1e-12 of its trace and the least normal
    # double, far more than the rounding of a pivot, so none is 0.
    ("src/check/verify/time_step.cpp", "!(d1 > 0.0)", ">",
     "d1 = sigma - m_xx, and sigma is above the top eigenvalue, itself at least m_xx, by its margin"),
    ("src/check/verify/time_step.cpp", "!(d2 > 0.0)", ">",
     "d2 is the second pivot of sigma I - m, at least the margin by which sigma is above every eigenvalue"),
    ("src/check/verify/time_step.cpp", "l32 * l32 * d2 > 0.0", ">",
     "the last pivot of sigma I - m, at least the margin by which sigma is above every eigenvalue"),
    ("src/check/verify/time_step.cpp", "a > 0.0 ? 0.5 * (std::log(a)", ">",
     "at a = 0, log(a) is -inf, and so is half its sum with the logs of k0 (finite or -inf) and m0 (finite)"),
    ("src/check/verify/time_step.cpp", "b > 0.0 ? std::log(b)", ">",
     "at b = 0, log(b) is -inf, and so is its sum with the logs of d0 (finite or -inf) and m0 (finite)"),
    ("src/check/verify/time_step.cpp", "ratio >= 0.0 && a > 0.0", ">=",
     "with a spring damping, common_ratio is -1 or above 0: a ratio of 0 needs every spring with a k to have no "
     "damp, and a damp on a spring with no k gives -1"),
    ("src/check/verify/time_step.cpp", "a > 0.0 && !stiff.prestressed()", ">",
     "a is 0 here only when no spring between two masses has a k; the damp is then on a spring with no k, and "
     "common_ratio gives -1"),
    # Ties of two computed doubles, to the last bit, and starts orthogonal
    # to every spring: what they change is below the figures' digits, or
    # needs a start no document is known to give. Random networks (20,000)
    # never met them.
    ("src/check/verify/time_step.cpp", "high - low > 1e-15 * scale", ">",
     "on a tie one more bisection step narrows the bracket by under 1e-15 of the scale, against the shift of 1e-10 "
     "of the scale above it that the inverse iteration uses: its vector and Ritz value change in their last bits"),
    ("src/check/verify/time_step.cpp", "round < 2", "<",
     "a third round of inverse iteration: after two the vector's other parts are down by (1e-10 scale / gap)^2 or "
     "lie within the gap of the top, and the Rayleigh quotient errs by their square times the gap, so the Ritz "
     "value changes in its last bits only"),
    ("src/check/verify/time_step.cpp", "top.residual <= converged", "<=",
     "a residual equal to its bound to the last bit: one more Lanczos step gives an estimate within 1e-10 of this "
     "one, still an upper bound"),
    ("src/check/verify/time_step.cpp", "b <= 1e-14 * bound * unit", "<=",
     "a norm equal to 1e-14 of the bound to the last bit: one more step runs from a direction of rounding noise, "
     "whose Ritz values still lie within the spectrum, and the estimate stays the top value plus its residual"),
    # The spring network, the time step's and the far-from-rest messages.
    ("src/check/verify/spring_network.cpp", "a >= scene.of_mass.size()", ">=",
     "a spring's ends are ids of the objects' name table, which of_mass is sized to"),
    ("src/check/verify/spring_network.cpp", "b >= scene.of_mass.size()", ">=",
     "a spring's ends are ids of the objects' name table, which of_mass is sized to"),
    ("src/check/verify/spring_network.cpp", "count > 1 && values.front()", ">",
     "a list that holds a value has a spring's before this one: count, this one included, is at least 2"),
    ("src/check/verify/spring_network.cpp", "count > 1) {", ">",
     "a list that holds a value has a spring's before this one: count, this one included, is at least 2"),
    ("src/check/verify/spring_network.cpp", "r.spring < given.size()", "<",
     "rest lengths are kept for springs joined, whose ordinals are below the count of connect lines given is sized to"),
    ("src/check/verify/spring_network.cpp", "r >= 1.0 ? r : 1.0 / r", ">=", "at a ratio of 1 both branches give 1"),
    ("src/check/verify/spring_network.cpp", "farness(ratio) == farness(far.ratio) && ordinal < far.spring", "==",
     "the springs come in ordinal order, so ordinal < far.spring is false whatever the farness"),
    ("src/check/verify/spring_network.cpp", "ordinal < far.spring", "<",
     "the springs come in ordinal order: a later one's ordinal is above the farthest's so far, never equal"),
    ("src/check/verify/spring_network.cpp", "scene.bodies.size() > 1;", ">",
     "with one body, its shortest spring and whether it is known are set from the model's lengths afterwards, and "
     "a spring with an end not placed is left out of the network whether its length is known or not"),
    ("src/check/verify/spring_network.cpp", "rest > 0.0 && std::isfinite(rest)", ">",
     "a rest length of its own is kept when above zero and as NaN otherwise: never 0"),
    ("src/check/verify/spring_network.cpp", "spring.ordinal < net.first_spring", "<",
     "the springs come in ordinal order: a later one's ordinal is above the network's first, never equal"),
    ("src/check/verify/spring_network.cpp", "step < std::numeric_limits<double>::min() ?", "<",
     "step_text is given only steps below the least normal double"),
    ("src/check/verify/spring_network.cpp", "connection_lines.size() <= ordinal", "<=",
     "the ordinal is of the network's first spring, a spring joined: below the count of connect lines"),
    ("src/check/verify/spring_network.cpp", "connection_lines.size() > ordinal", ">",
     "reached only when the first spring's k is null or has no line: it is known, the spring being in the network, "
     "and a known k has the line of its expression"),
    ("src/check/verify/spring_network.cpp", "!(air > 0.0)", ">",
     "with no air nothing is taken off the rate, and the step without it is the step's own formula, "
     "4 / (gamma + hypot(gamma, 2 omega)), equal to it (within 1e-12 where found in logarithms): never 1% longer"),
    ("src/check/verify/spring_network.cpp", "longest < std::numeric_limits<double>::min()", "<",
     "no step is the least normal double itself: 4 over a finite sum rounds at least to the double above it, "
     "and the exp of no double rounds to it"),
    ("src/check/verify/spring_network.cpp", "far.ratio > 1.0 ?", ">",
     "a spring far from rest starts more than a twentieth from its rest length, so its ratio is not 1"),
    # The front end: the walker of blocks.
    ("src/language/block_walker.cpp", "schema.place == Place::top ? top_ : nested_", "==",
     "the top blocks and the blocks nested in the camera keep their keys apart either way round, and each block "
     "clears its own at its start"),
    # The front end: diagnostics and brief figures.
    ("src/language/diagnostics.cpp", "static_cast<int>(id) == LANGUAGE_SILENCED_DIAGNOSTIC", "==",
     "compiled only in the catalogue mode's builds, which set the option; the flipped builds leave it at -1, "
     "which defines nothing"),
    ("src/language/diagnostics.cpp", "digits = least_digits; digits <= 17", "<=",
     "at 17 digits the text reads back as x itself and is given; flipped, the loop ends at 16 and the line after it "
     "writes that very text"),
    ("src/language/diagnostics.cpp", "std::strtod(text, nullptr) <= x", "<=",
     "the text one unit below x's own rounding is farther from x than that rounding, which reads back above x: "
     "it never reads back as x itself"),
    # The front end: the lexer.
    ("src/language/lexer.cpp", "*d < '0'", "<",
     "a 0 then sends the number to from_chars, which gives the very double the quotient of a plain decimal of at "
     "most fifteen digits does: both are the value rounded once"),
    ("src/language/lexer.cpp", "*d > '9'", ">",
     "a 9 then sends the number to from_chars, which gives the very double the quotient of a plain decimal of at "
     "most fifteen digits does: both are the value rounded once"),
    ("src/language/lexer.cpp", "++digits > 15", ">",
     "a number of fifteen digits then goes to from_chars, which gives the very double the quotient does: both are "
     "the value rounded once"),
    ("src/language/lexer.cpp", "powers[fraction < 0 ? 0 : fraction]", "<",
     "a fraction of no digits takes powers[0] either way"),
    ("src/language/lexer.cpp", "if (*begin == '.') {", "==",
     "the standard library's from_chars reads a number that starts with its point as it reads it with a 0 before, "
     "and a 0 before any other number changes no value"),
    ("src/language/lexer.cpp", "(ec == std::errc() && !std::isfinite(value))", "==",
     "from_chars gives result_out_of_range, never success, for a number beyond a double, and the value of a failed "
     "read stays 0.0: the clause is false either way"),
    ("src/language/lexer.cpp", "out_.tokens.size() > max_block_tokens", ">",
     "a block of exactly 2000 tokens is then not learned from: it is lexed token by token, which the reader reads "
     "as it would read it whole"),
    ("src/language/lexer.cpp", "learned != nullptr", "!=", R_LEARN),
    ("src/language/lexer.cpp", "if (bytes == 0) {", "==",
     "learn_stencil keeps a stencil only when it fits the block it was learned from, so bytes is never 0; flipped, "
     "that one block is lexed token by token, which reads the same"),
    ("src/language/lexer.cpp", "t.length = static_cast<std::uint32_t>(n < max_name_bytes ? n : max_name_bytes);", "<",
     "a name of exactly max_name_bytes bytes has that length either way"),
    ("src/language/lexer.cpp", "e + 1 < written.size()", "<",
     "a number out of range that has an 'e' has digits after it (one without them is not read, nor judged out of "
     "range), so e + 1 is below its length"),
    ("src/language/lexer.cpp", "while (end - p >= 16) {", ">=",
     "the last sixteen bytes are then counted by std::count instead of the SSE2 step: the same count"),
    ("src/language/lexer.cpp", "stencils != nullptr ? 40 : 5", "!=",
     "only the room reserved for the tokens at the start; the vector grows as it needs"),
    # The front end: the names.
    ("src/language/names.cpp", "for (int k = 0; k < kind_count; ++k) {", "<",
     "the table made for the value kind_count is of no kind and never looked up: every lookup is names[kind] of a "
     "Kind below kind_count"),
    ("src/language/names.cpp", "a.size() > b.size() ? a.size() - b.size()", ">",
     "when the two sizes are equal both branches give 0"),
    # The front end: the input.
    ("src/language/source.cpp", "bytes_.size() < capacity ? bytes_.size() : capacity", "<",
     "when the bytes left are as many as the capacity both branches give that count"),
    # The front end: stencils.
    ("src/language/stencils.cpp", "c >= 'a'", ">=", R_TAIL),
    ("src/language/stencils.cpp", "c <= 'z'", "<=", R_TAIL),
    ("src/language/stencils.cpp", "c >= 'A'", ">=", R_TAIL),
    ("src/language/stencils.cpp", "c <= 'Z'", "<=", R_TAIL),
    ("src/language/stencils.cpp", "if (q != end && *q >= '0'", ">=", R_DIGIT),
    ("src/language/stencils.cpp", "if (q != end && *q >= '0' && *q <= '9')", "<=", R_DIGIT),
    ("src/language/stencils.cpp", "q - begin <= 10", "<=",
     "an index of eleven digits or more then stops at the tenth, and the digit after it is neither the '_' after a "
     "stack index nor the end of a tail: the name fits not, either way"),
    ("src/language/stencils.cpp", "static_cast<std::size_t>(q - tail) <= longest_tail", "<=",
     "a run of 64 tail bytes or more is no pole either way (the longest, center, has 6), and the byte after it is a "
     "tail byte, which nothing after a tail in a stencil starts with"),
    ("src/language/stencils.cpp", "if (index != 0) {", "!=", R_ORDER),
    ("src/language/stencils.cpp", "list.size() > kept_per_head", ">", R_ORDER),
    ("src/language/stencils.cpp", "if (skip == 0) {", "==", R_LEARN),
    ("src/language/stencils.cpp", "backoff == 0 ? 1 : backoff * 2", "==", R_LEARN),
    ("src/language/stencils.cpp", "b + 1 < tokens.size() &&", "<",
     "a block's last token is its '}', so a minus sign in it has a token after it"),
    ("src/language/stencils.cpp", "k + 2 < tokens.size() &&", "<",
     "tokens[k + 1] is looked at only after, and a word with a '{' after it at the block's depth has that group's "
     "'}' and the block's after it: k + 2 is below the count whenever the '{' is there"),
    # The front end: the table of names' texts.
    ("src/language/text_table.cpp", "while (n >= 8) {", ">=",
     "a last word of eight bytes is then mixed in by the step for the rest, which does the very same to it"),
    ("src/language/text_table.cpp", "if (n != 0) {", "!=",
     "the hash only places a name and screens the comparisons; the probe compares the names themselves, so a hash "
     "that differs or collides finds the same ids"),
    ("src/language/text_table.cpp", "(std::size_t{size()} + 1) * 2 > slots_.size()", ">",
     "the table then grows when the next name makes it half full rather than past half: a probe still ends at an "
     "empty slot, and the ids are those the names got"),
    # The front end: the token stream.
    ("src/language/token_stream.cpp", "batch->text.capacity() > 8 * piece_bytes", ">",
     "a spare piece of exactly 2 MiB is kept or freed: a piece's text is assigned afresh whichever storage it gets"),
    ("src/language/token_stream.cpp", "text.back() == '\\r' && !source_done_", "==",
     "a carriage return that ends a read and is not looked at again is missed only as a place to cut (a line feed "
     "after it is found anyway): the piece is cut at another line end, and the tokens are the same however the "
     "pieces fall"),
    ("src/language/token_stream.cpp", "text.size() >= piece_bytes_ / 2", ">=",
     "it only sets where a piece is cut, always at a line end (and so whether a document of exactly 128 KiB is one "
     "piece or two): the tokens, lines and problems are the same however the pieces fall"),
    ("src/language/token_stream.cpp", "pieces_.size() < max_pieces_", "<",
     "one more piece then waits in the queue; the pieces are still lexed and handed over in document order"),
    ("src/language/token_stream.cpp", "w < lexers && stencils_ != nullptr", "<",
     "one cache more, which no lexer is given: lexer w lexes with caches_[w + 1], w below the lexers"),
    ("src/language/token_stream.cpp", "if (++batch.expanded > few) {", ">",
     "it only sets from which block on the rest of the piece is lexed again at once rather than block by block: "
     "the tokens and problems are the lexer's own either way"),
    ("src/language/token_stream.cpp", "if (pos_ >= current_->tokens.size() && !next_piece()) {", ">=",
     "only the first step can find pos_ at the end of its batch (a step that reaches the end moves to the next "
     "piece at once), and there the barrier is 0 too: peek_slow reads the first piece before the step"),
]


# The catalogue.


def catalogue_ids():
    """The ids in catalogue order: the n-th is Diag value n."""
    with open(CATALOGUE) as source:
        text = source.read()
    start = text.index("#define LANGUAGE_DIAGNOSTICS(X)")
    end = text.index("#define LANGUAGE_DIAGNOSTIC_ID")
    return [(match.group(1), match.group(2)) for match in ROW.finditer(text, start, end)]


def run(command, log):
    with open(log, "w") as out:
        return subprocess.run(command, stdout=out, stderr=subprocess.STDOUT).returncode


def switch_off_catalogue(options):
    build = os.path.join(options.work, "build")
    log = os.path.join(options.work, "last.log")
    os.makedirs(options.work, exist_ok=True)
    ids = catalogue_ids()
    if not ids:
        sys.exit("no diagnostics found in " + CATALOGUE)

    def configure(silenced):
        return run(["cmake", "-S", ROOT, "-B", build, "-DCMAKE_BUILD_TYPE=Release", "-DELLIPSOID_BUILD_TESTS=ON",
                    f"-DLANGUAGE_SILENCED_DIAGNOSTIC={silenced}"], log)

    build_command = ["cmake", "--build", build, "--target", TEST_TARGET, "-j", str(options.jobs)]
    test_command = [os.path.join(build, TEST_BINARY), "--gtest_fail_fast", "--gtest_brief=1"]
    if configure(-1) or run(build_command, log) or run(test_command, log):
        sys.exit("the tree does not build or pass as it is: see " + log)

    missed, broken, tried = [], [], 0
    for index, (name, severity) in enumerate(ids):
        if options.only not in name:
            continue
        tried += 1
        if configure(index) or run(build_command, log):
            verdict = "does not build"
            broken.append(name)
        elif run(test_command, log):
            verdict = "caught"
        else:
            verdict = "NOT CAUGHT"
            missed.append(name)
        print(f"{verdict:14} {severity:8} {name}", flush=True)
    configure(-1)

    print(f"{tried} diagnostics switched off: {tried - len(missed) - len(broken)} caught, "
          f"{len(missed)} not caught, {len(broken)} did not build")
    return 0 if not missed and not broken and tried else 1


# Comparisons: finding them.


def code_only(text):
    """The text with the insides of comments and of string and character
    literals overwritten (newlines kept), so that what is left to search is
    code, at the same offsets."""
    out = list(text)
    i, n = 0, len(text)

    def blank(start, end):
        for k in range(start, end):
            if out[k] != "\n":
                out[k] = "_"

    while i < n:
        c = text[i]
        if text.startswith("//", i):
            end = text.find("\n", i)
            end = n if end < 0 else end
            blank(i, end)
            i = end
        elif text.startswith("/*", i):
            end = text.find("*/", i + 2)
            end = n if end < 0 else end + 2
            blank(i, end)
            i = end
        elif c == '"' and i > 0 and text[i - 1] == "R":
            close = text.index("(", i)
            delimiter = ")" + text[i + 1:close] + '"'
            end = text.find(delimiter, close)
            end = n if end < 0 else end + len(delimiter)
            blank(i + 1, end - 1)
            i = end
        elif c == '"' or (c == "'" and not in_number(text, i)):
            k = i + 1
            while k < n and text[k] != c and text[k] != "\n":
                k += 2 if text[k] == "\\" else 1
            blank(i + 1, k)
            i = k + 1
        else:
            i += 1
    return "".join(out)


def in_number(text, i):
    """True when the quote at i separates digits (1'000), not a literal."""
    k = i
    while k > 0 and (text[k - 1].isalnum() or text[k - 1] in "_.'"):
        k -= 1
    return k < i and text[k].isdigit()


class Flip:
    def __init__(self, path, text, offset, operator):
        self.path = path
        self.offset = offset
        self.operator = operator
        self.line_number = text.count("\n", 0, offset) + 1
        start = text.rfind("\n", 0, offset) + 1
        end = text.find("\n", offset)
        self.line = text[start:end if end >= 0 else len(text)]
        self.column = offset - start
        self.reason = None  # from the table, when it lists the flip

    def key(self):
        """What names the flip from one run to the next, as long as its line
        stays as it is."""
        return (self.path, self.line.strip(), self.column, self.operator)

    def where(self):
        return f"{self.path}:{self.line_number}"

    def describe(self):
        return f"{self.where()}: {self.operator} to {FLIPPED[self.operator]}: {self.line.strip()}"

    def applied(self, text):
        return text[:self.offset] + FLIPPED[self.operator] + text[self.offset + len(self.operator):]


def flip_files(paths):
    files = []
    for path in paths:
        if os.path.exists(path):  # from here; otherwise from the root
            path = os.path.relpath(os.path.abspath(path), ROOT)
        full = os.path.join(ROOT, path)
        if os.path.isdir(full):
            files += sorted(os.path.join(path, name) for name in os.listdir(full) if name.endswith(".cpp"))
        elif os.path.isfile(full):
            files.append(path)
        else:
            sys.exit("no such file or folder: " + path)
    return [os.path.normpath(path) for path in files]


def find_flips(path):
    with open(os.path.join(ROOT, path)) as source:
        text = source.read()
    return [Flip(path, text, match.start(), match.group(1)) for match in COMPARISON.finditer(code_only(text))]


def mark_equivalent(flips, scanned):
    """Gives each listed flip its reason; returns the rows of the table that
    match no flip of the files scanned."""
    stale = []
    for path, piece, operator, reason in EQUIVALENT:
        matched = False
        for flip in flips:
            if flip.path != path or flip.operator != operator:
                continue
            start = flip.line.find(piece)
            while start >= 0:
                if start <= flip.column and flip.column + len(operator) <= start + len(piece):
                    flip.reason = reason
                    matched = True
                    break
                start = flip.line.find(piece, start + 1)
        if not matched and path in scanned:
            stale.append((path, piece, operator))
    return stale


# Comparisons: trying them.


def source_files():
    """The repository's files, tracked or new, that a copy of the tree takes."""
    listed = subprocess.run(["git", "-C", ROOT, "ls-files", "-z", "--cached", "--others", "--exclude-standard"],
                            capture_output=True, check=True).stdout.decode()
    return [path for path in listed.split("\0") if path and os.path.isfile(os.path.join(ROOT, path))]


def write_if_changed(path, data):
    """Writes only what differs, so that the build recompiles only that; a
    file written gets the time of now, newer than anything built from it."""
    try:
        with open(path, "rb") as existing:
            if existing.read() == data:
                return
    except FileNotFoundError:
        os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as out:
        out.write(data)


def sync_tree(tree, files):
    keep = set(files)
    for path in files:
        with open(os.path.join(ROOT, path), "rb") as source:
            write_if_changed(os.path.join(tree, path), source.read())
    for folder, _, names in os.walk(tree):
        for name in names:
            full = os.path.join(folder, name)
            if os.path.relpath(full, tree) not in keep:
                os.remove(full)


def run_limited(command, log, timeout, env=None):
    """The command's exit status, or None when it ran out of time (it is
    then ended with all its children)."""
    with open(log, "a") as out:
        process = subprocess.Popen(command, stdout=out, stderr=subprocess.STDOUT, env=env, start_new_session=True)
        try:
            return process.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            os.killpg(process.pid, signal.SIGKILL)
            process.wait()
            return None


def first_failure(log):
    """What the suite's output says failed: the first test, or the checks
    of a sanitized build that stopped it."""
    with open(log, errors="replace") as text:
        for line in text:
            failed = FAILED_TEST.match(line)
            if failed:
                return failed.group(1)
            for mark, name in STOPPED_BY:
                if mark in line:
                    return name
    return None


class Copy:
    """One copy of the tree and its build folder, for one flip at a time."""

    def __init__(self, work, index, options):
        self.tree = os.path.join(work, f"tree-{index}")
        self.sanitized = options.sanitizers
        self.build = os.path.join(work, f"build-{index}" + ("-sanitized" if self.sanitized else ""))
        self.log = os.path.join(work, f"last-{index}.log")
        self.env = dict(os.environ, TMPDIR=os.path.join(work, f"tmp-{index}"))
        if self.sanitized:
            self.env.update(SANITIZER_ENVIRONMENT)
        os.makedirs(self.env["TMPDIR"], exist_ok=True)
        self.jobs = options.jobs
        self.stages = []  # (name, command, time limit)

    def start_log(self):
        open(self.log, "w").close()

    def prepare(self, files):
        self.start_log()
        sync_tree(self.tree, files)
        generator = ["-G", "Ninja"] if shutil.which("ninja") else []
        if not os.path.exists(os.path.join(self.build, "CMakeCache.txt")):
            configure = ["cmake", "-S", self.tree, "-B", self.build] + generator
        else:
            configure = ["cmake", "-S", self.tree, "-B", self.build]
        configure += ["-DCMAKE_BUILD_TYPE=Release", "-DELLIPSOID_BUILD_TESTS=ON",
                      "-DCMAKE_CXX_FLAGS=" + (SANITIZER_FLAGS if self.sanitized else "")]
        return run_limited(configure, self.log, None) == 0 and self.compile()

    def compile(self):
        command = ["cmake", "--build", self.build, "--target", TEST_TARGET, GENERATOR_TEST_TARGET, SET_TEST_TARGET,
                   "-j", str(self.jobs)]
        return run_limited(command, self.log, None) == 0

    def measure(self):
        """Runs the suites as they are; gives the checker's slow tests and the
        time each suite takes (the checker's, the generator's, ellipsoid-set's),
        or None when one fails."""
        report = os.path.join(self.env["TMPDIR"], "baseline.json")
        started = time.monotonic()
        if run_limited([os.path.join(self.build, TEST_BINARY), "--gtest_brief=1", "--gtest_output=json:" + report],
                       self.log, None, self.env) != 0:
            return None
        checker_seconds = time.monotonic() - started
        started = time.monotonic()
        if run_limited([os.path.join(self.build, GENERATOR_TEST_BINARY), "--gtest_brief=1"], self.log, None,
                       self.env) != 0:
            return None
        generator_seconds = time.monotonic() - started
        started = time.monotonic()
        if run_limited([os.path.join(self.build, SET_TEST_BINARY), "--gtest_brief=1"], self.log, None, self.env) != 0:
            return None
        set_seconds = time.monotonic() - started
        with open(report) as text:
            suites = json.load(text)["testsuites"]
        slow = [f"{suite['name']}.{test['name']}" for suite in suites for test in suite["testsuite"]
                if float(test.get("time", "0s").rstrip("s")) > SLOW_TEST_SECONDS]
        return slow, checker_seconds, generator_seconds, set_seconds

    def set_stages(self, slow, checker_seconds, generator_seconds, set_seconds):
        checker = [os.path.join(self.build, TEST_BINARY), "--gtest_fail_fast", "--gtest_brief=1"]
        limit = max(60.0, 10 * checker_seconds)
        if slow:
            self.stages = [("checker tests", checker + ["--gtest_filter=-" + ":".join(slow)], limit),
                           ("checker tests", checker + ["--gtest_filter=" + ":".join(slow)], limit)]
        else:
            self.stages = [("checker tests", checker, limit)]
        self.stages.append(("generator tests", [os.path.join(self.build, GENERATOR_TEST_BINARY),
                                                "--gtest_fail_fast", "--gtest_brief=1"],
                            max(60.0, 10 * generator_seconds)))
        self.stages.append(("ellipsoid-set tests", [os.path.join(self.build, SET_TEST_BINARY),
                                                    "--gtest_fail_fast", "--gtest_brief=1"],
                            max(60.0, 10 * set_seconds)))

    def try_flip(self, flip, original):
        """The verdict on one flip: "caught", "does not build" or "passes",
        and what caught it."""
        self.start_log()
        write_if_changed(os.path.join(self.tree, flip.path), flip.applied(original).encode())
        if not self.compile():
            return "does not build", "the compiler"
        for name, command, limit in self.stages:
            status = run_limited(command, self.log, limit, self.env)
            if status is None:
                return "caught", f"the {name}, which hang"
            if status != 0:
                failed = first_failure(self.log)
                return "caught", failed if failed else f"the {name}, which end with status {status}"
        return "passes", None

    def restore(self, path, original):
        write_if_changed(os.path.join(self.tree, path), original.encode())


def switch_flips(options):
    files = flip_files(options.paths or DEFAULT_FLIP_PATHS)
    flips = [flip for path in files for flip in find_flips(path)]
    work = os.path.join(options.work, "flips")
    missed_file = os.path.join(work, "missed.json")
    whole = not options.only and not options.again
    stale = mark_equivalent(flips, set(files) if whole else set())
    if options.only:
        flips = [flip for flip in flips if options.only in f"{flip.where()} {flip.line}"]
    if options.again:
        try:
            with open(missed_file) as text:
                before = {tuple(key) for key in json.load(text)}
        except FileNotFoundError:
            sys.exit("no earlier run left a list of flips not caught in " + work)
        flips = [flip for flip in flips if flip.key() in before]
    if not flips:
        sys.exit("no comparisons found")

    if options.list:
        for flip in flips:
            print(("equivalent " if flip.reason else "           ") + flip.describe())
            if flip.reason:
                print(f"{'':11}  ({flip.reason})")
        print(f"{len(flips)} flips, {sum(1 for flip in flips if flip.reason)} listed as equivalent")
        for path, piece, operator in stale:
            print(f"stale row of the table: {path}, {piece!r}, {operator}")
        return 0 if not stale else 1

    os.makedirs(work, exist_ok=True)
    copies = [Copy(work, index, options) for index in range(max(1, min(options.parallel, len(files))))]
    tree_files = source_files()
    started = time.monotonic()
    ready = [None] * len(copies)

    def prepare(index):
        ready[index] = copies[index].prepare(tree_files) and copies[index].measure()

    threads = [threading.Thread(target=prepare, args=(index,)) for index in range(len(copies))]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join()
    for copy, measured in zip(copies, ready):
        if not measured:
            sys.exit("the tree does not build or pass as it is: see " + copy.log)
    slow, checker_seconds, generator_seconds, set_seconds = ready[0]
    for copy in copies:
        copy.set_stages(slow, checker_seconds, generator_seconds, set_seconds)
    print(f"built in {time.monotonic() - started:.0f} s; the suites take {checker_seconds:.1f} s, "
          f"{generator_seconds:.1f} s and {set_seconds:.1f} s; run last: {', '.join(slow) or 'none'}", flush=True)

    # A copy takes a file's flips one after the other, so that one file
    # differs from the repository's at a time; the files with the most
    # flips go first, so that the copies end together.
    by_file = queue.Queue()
    for path in sorted(files, key=lambda path: -sum(1 for flip in flips if flip.path == path)):
        mine = [flip for flip in flips if flip.path == path]
        if mine:
            by_file.put((path, mine))
    results = []
    lock = threading.Lock()
    started = time.monotonic()

    def work_on(copy):
        while True:
            try:
                path, mine = by_file.get_nowait()
            except queue.Empty:
                return
            with open(os.path.join(ROOT, path)) as source:
                original = source.read()
            for flip in mine:
                if flip.reason and options.skip_equivalent:
                    verdict, by = "skipped", None
                else:
                    verdict, by = copy.try_flip(flip, original)
                with lock:
                    results.append((flip, verdict, by))
                    shown = {"passes": "equivalent" if flip.reason else "NOT CAUGHT",
                             "skipped": "equivalent"}.get(verdict, verdict)
                    note = f" (by {by})" if by else ""
                    if flip.reason and verdict in ("caught", "does not build"):
                        note += " but listed as equivalent"
                    print(f"{shown:14} {flip.describe()}{note}", flush=True)
            copy.restore(path, original)

    threads = [threading.Thread(target=work_on, args=(copy,)) for copy in copies]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join()
    seconds = time.monotonic() - started

    print()
    print(f"{'file':40} {'flips':>5} {'caught':>6} {'equiv.':>6} {'missed':>6}")
    missed, wrongly_listed = [], []
    for path in files:
        mine = [(flip, verdict) for flip, verdict, _ in results if flip.path == path]
        if not mine:
            continue
        caught = sum(1 for flip, verdict in mine if verdict in ("caught", "does not build"))
        listed = sum(1 for flip, verdict in mine if flip.reason and verdict in ("passes", "skipped"))
        missed += [flip for flip, verdict in mine if verdict == "passes" and not flip.reason]
        wrongly_listed += [flip for flip, verdict in mine if flip.reason and verdict not in ("passes", "skipped")]
        print(f"{path:40} {len(mine):5} {caught:6} {listed:6} {len(mine) - caught - listed:6}")
    print(f"{len(results)} flips in {seconds:.0f} s ({seconds / len(results):.1f} s each with {len(copies)} "
          f"at a time): {len(missed)} not caught")
    with open(missed_file, "w") as out:
        json.dump([flip.key() for flip in missed], out, indent=0)
    for flip in sorted(missed, key=lambda flip: (flip.path, flip.line_number)):
        print("NOT CAUGHT     " + flip.describe())
    for flip in wrongly_listed:
        print("listed as equivalent, but caught: " + flip.describe())
    for path, piece, operator in stale:
        print(f"stale row of the table, it matches no flip: {path}, {piece!r}, {operator}")
    return 0 if not missed and not wrongly_listed and not stale else 1


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--work", default="/tmp/switch-off-checks")
    parser.add_argument("--jobs", type=int, default=os.cpu_count() or 1)
    parser.add_argument("--only", default="")
    parser.add_argument("--flips", action="store_true", help="flip comparisons in PATHs, not catalogue entries")
    parser.add_argument("--parallel", type=int, default=1)
    parser.add_argument("--list", action="store_true")
    parser.add_argument("--again", action="store_true", help="tries only the flips the last run did not catch")
    parser.add_argument("--no-sanitizers", dest="sanitizers", action="store_false",
                        help="builds the copies without AddressSanitizer and UndefinedBehaviorSanitizer")
    parser.add_argument("--skip-equivalent", action="store_true", help="does not try the flips the table lists")
    parser.add_argument("paths", nargs="*", metavar="PATH")
    options = parser.parse_args()
    if not options.flips and (options.paths or options.list or options.again or options.skip_equivalent
                              or not options.sanitizers or options.parallel != 1):
        parser.error("PATH and the options of flips go with --flips")
    sys.exit(switch_flips(options) if options.flips else switch_off_catalogue(options))


if __name__ == "__main__":
    main()

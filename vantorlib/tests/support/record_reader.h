// For the tests and the fuzz targets: reads records back as strictly as a
// JSON consumer would (a journal.jsonl line, a line of `journalctl -o
// json`), so that a record the library wrote wrongly fails to parse.
#ifndef VANTOR_VANTORLIB_TESTS_SUPPORT_RECORD_READER_H_
#define VANTOR_VANTORLIB_TESTS_SUPPORT_RECORD_READER_H_

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace record_reader {

// One member of a flat object: its key and its value, a string decoded to
// its UTF-8 bytes, a number or true/false as written.
using Member = std::pair<std::string, std::string>;

// The members of exactly one flat JSON object, in their order; nullopt for
// anything else: text that is not valid UTF-8, a raw control character
// inside a string, an escape that is not JSON's, a lone surrogate, a number
// with a leading zero or a fraction, null, a nested value, anything before
// or after the object (a NUL too).
std::optional<std::vector<Member>> ParseObject(std::string_view text);

// One line of `journalctl -o json`, as strictly; its values are strings,
// null (taken as "<null>") or, for a field that is not valid UTF-8, a list
// of byte values (taken as those bytes).
std::optional<std::vector<Member>> ParseJournalctlObject(std::string_view text);

// The same object by key; nullopt also when a key stands twice.
std::optional<std::map<std::string, std::string>> ParseRecord(std::string_view line);

// The whole file's bytes; "" for one that cannot be read.
std::string FileBytes(const std::string& path);

// The file's lines, without their line feeds; a last line with no line
// feed is kept and ends with "<no line feed>".
std::vector<std::string> ReadLines(const std::string& path);

// The bytes of padded, canonical standard base64; nullopt when it is not.
std::optional<std::string> DecodeBase64(std::string_view text);

}  // namespace record_reader

#endif  // VANTOR_VANTORLIB_TESTS_SUPPORT_RECORD_READER_H_

// For the tests: reads journal lines back as strictly as a JSON consumer
// would, so that a record the library wrote wrongly fails to parse.
#ifndef VANTOR_VANTORLIB_JOURNAL_READER_H_
#define VANTOR_VANTORLIB_JOURNAL_READER_H_

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace journal_reader {

// A flat JSON object: strings decoded to their UTF-8 bytes, numbers and
// true/false as written.  nullopt for anything that is not exactly one such
// object, a raw control character inside a string among them.
std::optional<std::map<std::string, std::string>> ParseRecord(std::string_view line);

// The file's lines, without their line feeds; a last line with no line
// feed is kept and ends with "<no line feed>".
std::vector<std::string> ReadLines(const std::string& path);

// The bytes of standard base64; nullopt when it is not.
std::optional<std::string> DecodeBase64(std::string_view text);

}  // namespace journal_reader

#endif  // VANTOR_VANTORLIB_JOURNAL_READER_H_

// qsk: writes, lists and unpacks theme files with the program's own reader and writer.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "platform/base/errors.h"
#include "platform/gfx/picture.h"
#include "skin/themefile.h"
#include "tools/themewriter/themewriter.h"

namespace fs = std::filesystem;
using kv::ThemeRecordSource;

namespace {

// Printed for a missing or unknown command and carried in failures for wrong argument counts.
const char kUsage[] =
    "usage:\n"
    "  qsk pack OUT.qsk [--header 12CHARS] MX MY file.bmp [MX MY file.bmp ...]\n"
    "  qsk pack OUT.qsk [--header 12CHARS] --list LIST.txt\n"
    "  qsk list IN.qsk\n"
    "  qsk unpack IN.qsk DIR\n"
    "MX is the border width (0..255), MY the border height (1..255) in pixels.\n"
    "A list file holds one \"MX MY file.bmp\" per line (paths from the list's folder; # comments).\n"
    "Every three pictures make one style: normal, hover, pressed.\n";

// Thrown for every user-facing failure; main prints the message after "qsk:" and exits with 1.
struct Failure {
  std::string message;
};

std::vector<uint8_t> ReadFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  // Reads the whole file as bytes; a file that cannot be opened becomes a Failure naming the path.
  if (!in) throw Failure{"cannot read " + p.string()};
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFile(const fs::path& p, const std::vector<uint8_t>& bytes) {
  // Truncates an existing file; the folder must already exist, and a failed open or write is
  // reported after the write.
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw Failure{"cannot write " + p.string()};
}

int ParseMargin(const std::string& text, const char* what) {
  char* end = nullptr;
  // Base 10: "4" passes, while "", "x" and "4x" fail the check below, because the whole text must
  // be used.
  const long v = std::strtol(text.c_str(), &end, 10);
  if (text.empty() || *end != '\0') throw Failure{std::string(what) + " is not a whole number: \"" + text + "\""};
  // This wide bound only keeps the cast to int meaningful; the limits given in the usage are left
  // to the writer.
  if (v < -1000000 || v > 1000000) throw Failure{std::string(what) + " is out of range: " + text};
  return static_cast<int>(v);  // the writer checks the range and names the record
}

ThemeRecordSource Record(const std::string& mx, const std::string& my, const fs::path& file) {
  ThemeRecordSource r;
  r.marginX = ParseMargin(mx, "MX");
  r.marginY = ParseMargin(my, "MY");
  r.bitmap = ReadFile(file);
  // The record is named by the path as given, so the writer's errors can point at the file.
  r.name = file.string();
  return r;
}

std::vector<ThemeRecordSource> ReadList(const fs::path& listFile) {
  std::ifstream in(listFile);
  if (!in) throw Failure{"cannot read " + listFile.string()};
  std::vector<ThemeRecordSource> records;
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    ++number;
    // Strips the carriage return of CRLF lines.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const size_t first = line.find_first_not_of(" \t");
    // Blank and # lines are skipped but still counted, so messages give the file's own line
    // numbers.
    if (first == std::string::npos || line[first] == '#') continue;
    std::istringstream fields(line);
    std::string mx, my, file;
    fields >> mx >> my;
    // Everything after MY, less leading blanks, is the file name, so names may hold spaces; "4
    // a.bmp" leaves it empty and fails.
    std::getline(fields >> std::ws, file);
    if (file.empty()) throw Failure{listFile.string() + ":" + std::to_string(number) + ": expected \"MX MY file.bmp\""};
    // Relative names resolve from the list's folder.
    records.push_back(Record(mx, my, listFile.parent_path() / file));
  }
  return records;
}

int Pack(const std::vector<std::string>& args) {
  if (args.empty()) throw Failure{kUsage};
  const fs::path out = args[0];
  std::string header = kv::kThemeDefaultHeader;
  std::vector<ThemeRecordSource> records;
  size_t i = 1;
  // --header is taken only directly after OUT and only with a value after it.
  if (i + 1 < args.size() && args[i] == "--header") {
    header = args[i + 1];
    i += 2;
  }
  if (i < args.size() && args[i] == "--list") {
    // The list file must be the last argument.
    if (i + 2 != args.size()) throw Failure{"--list takes one file and nothing after it"};
    records = ReadList(args[i + 1]);
  } else {
    // Without --list the rest must be one or more triples: "4 4 a.bmp 2 3" leaves a remainder of 2
    // and fails.
    if ((args.size() - i) % 3 != 0 || i == args.size())
      throw Failure{std::string("expected MX MY file.bmp triples\n") + kUsage};
    for (; i < args.size(); i += 3) records.push_back(Record(args[i], args[i + 1], args[i + 2]));
  }
  std::vector<uint8_t> bytes;
  try {
    // The writer's own error becomes a Failure so main prints it the same way.
    bytes = kv::BuildThemeBytes(records, header);
  } catch (const kv::ThemeWriteError& e) {
    throw Failure{e.what()};
  }
  WriteFile(out, bytes);
  // Styles are whole triples: seven pictures print "styles: 2, the last one incomplete".
  std::printf("%s: %zu pictures (styles: %zu%s), %zu bytes\n", out.string().c_str(), records.size(), records.size() / 3,
              records.size() % 3 ? ", the last one incomplete" : "", bytes.size());
  return 0;
}

// Loads with the program's reader; on a failure what was read before it stays.
kv::ThemeSet Read(const fs::path& in, std::string& failure) {
  const std::vector<uint8_t> bytes = ReadFile(in);
  kv::ThemeSet theme;
  // A short file is flagged before scanning; the scan still runs and what it reads is kept.
  if (bytes.size() < kv::kThemeMinBytes) failure = "shorter than 100 bytes: the reader loads nothing";
  try {
    kv::ScanThemeBytes(bytes.data(), bytes.size(), theme);
  } catch (const kv::RuntimeError& e) {
    // A scan failure replaces any earlier message; pictures read before it stay in the theme.
    failure.assign(e.what());
  }
  return theme;
}

int List(const std::vector<std::string>& args) {
  if (args.size() != 1) throw Failure{kUsage};
  std::string failure;
  const kv::ThemeSet theme = Read(args[0], failure);
  const std::vector<kv::PictureRef>& pictures = theme.pictures;
  std::printf("%5s %5s %4s %4s %11s %8s\n", "index", "style", "MX", "MY", "pixels", "bytes");
  // Slot 0 holds no picture, so listing starts at 1; picture k belongs to style (k - 1) / 3, so
  // picture 4 is in style 1.
  for (size_t k = 1; k < pictures.size(); ++k) {
    // A slot without a picture prints "(none)" and 0 bytes.
    const kv::PixelBuffer* px = pictures[k] ? pictures[k]->pixels() : nullptr;
    std::string size = px ? std::to_string(px->width()) + "x" + std::to_string(px->height()) : "(none)";
    std::printf("%5zu %5zu %4d %4d %11s %8zu\n", k, (k - 1) / 3, theme.MarginX(k), theme.MarginY(k), size.c_str(),
                pictures[k] ? pictures[k]->source().size() : size_t{0});
  }
  std::printf("%zu pictures, %zu whole styles\n", pictures.size() - 1, (pictures.size() - 1) / 3);
  // The table is printed even after a failure; the exit code 1 reports it.
  if (!failure.empty()) {
    std::fprintf(stderr, "qsk: %s: %s\n", args[0].c_str(), failure.c_str());
    return 1;
  }
  return 0;
}

int Unpack(const std::vector<std::string>& args) {
  if (args.size() != 2) throw Failure{kUsage};
  std::string failure;
  const kv::ThemeSet theme = Read(args[0], failure);
  const std::vector<kv::PictureRef>& pictures = theme.pictures;
  const fs::path dir = args[1];
  fs::create_directories(dir);
  std::ostringstream list;
  list << "# " << fs::path(args[0]).filename().string() << ": MX MY file, one picture a line\n";
  for (size_t k = 1; k < pictures.size(); ++k) {
    // Empty slots are skipped, leaving gaps in the numbering.
    if (!pictures[k]) continue;
    char name[32];
    // Names follow the picture's slot: picture 7 becomes 0007.bmp.
    std::snprintf(name, sizeof name, "%04zu.bmp", k);
    WriteFile(dir / name, pictures[k]->source());
    // Lines take the "MX MY file" form that pack --list reads, with names relative to DIR.
    list << theme.MarginX(k) << ' ' << theme.MarginY(k) << ' ' << name << '\n';
  }
  const std::string text = list.str();
  WriteFile(dir / "list.txt", std::vector<uint8_t>(text.begin(), text.end()));
  std::printf("%s: %zu pictures, list in %s\n", dir.string().c_str(), pictures.size() - 1,
              (dir / "list.txt").string().c_str());
  if (!failure.empty()) {
    std::fprintf(stderr, "qsk: %s: %s\n", args[0].c_str(), failure.c_str());
    return 1;
  }
  return 0;
}

}  // namespace

// Exits with 2 for a missing or unknown command, 1 for any failure, otherwise with what the
// command returns.
int main(int argc, char** argv) {
  if (argc < 2) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  const std::string command = argv[1];
  const std::vector<std::string> args(argv + 2, argv + argc);
  try {
    if (command == "pack") return Pack(args);
    if (command == "list") return List(args);
    if (command == "unpack") return Unpack(args);
    std::fputs(kUsage, stderr);
    return 2;
  } catch (const Failure& f) {
    std::fprintf(stderr, "qsk: %s\n", f.message.c_str());
  } catch (const std::exception& e) {
    std::fprintf(stderr, "qsk: %s\n", e.what());
  }
  return 1;
}

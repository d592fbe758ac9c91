// The compiled half of the Python package velmarqrcode: the library's
// tables, one encoding with the GIL released, a symbol's modules through the
// buffer protocol, its pictures through the picture layer, and files
// written through the file room as tavrik-encode writes them. Names,
// errors and defaults are turned into Python in velmarqrcode/__init__.py.
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <atomic>
#include <cstring>
#include <map>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include "BindingTables.h"
#include "Encoding.h"
#include "PictureFiles.h"
#include "PictureFormat.h"
#include "PngWriter.h"
#include "SaveAll.h"
#include "SvgText.h"
#include "SymbolFamily.h"
#include "TerminalText.h"
#include "VelmarQRCodeVersion.h"

namespace py = pybind11;
using velmar_python::TRequestArgs;
using velmar_python::TSymbolData;

namespace {

// A symbol as Python holds it: immutable, its rows made into bytes once.
struct TPySymbol {
  TSymbolData Data;
  // Null until Matrix first builds the tuple. Symbols from Encode and SymbolOf both start without
  // it, so a symbol whose rows are never asked for doesn't pay for them.
  py::object Rows;
};

// The place of a fact in velmar::FactFields().
size_t FactIndex(const char* Name) {
  // A linear search by text; Fact keeps the answer, so each name is searched for once.
  const auto fields = velmar::FactFields();
  for (size_t f = 0; f < fields.size(); ++f)
    if (std::strcmp(fields[f].Name, Name) == 0) return f;
  // A name that is not in the table stops here, so a fact renamed there fails at its first use
  // instead of reading another fact's number.
  throw std::logic_error(std::string("no fact ") + Name);
}

// Reads one fact by name, remembering the name's place after the first call. The static map has no
// lock of its own: callers must hold the GIL, as the property getters do. The index is not checked
// against Facts, which must be as long as FactFields().
int32_t Fact(const TPySymbol& Symbol, const char* Name) {
  static std::map<std::string, size_t> places;
  auto found = places.find(Name);
  if (found == places.end()) found = places.emplace(Name, FactIndex(Name)).first;
  return Symbol.Data.Facts[found->second];
}

// The test hook: whether the GIL was held inside the released section.
std::atomic<bool> gProbe{false};
// Guards gProbed, which Probe appends to without holding the GIL. Probe never asks for the GIL
// while it has this lock, so the two test hooks can wait for it with the GIL held.
std::mutex gProbeLock;
// One entry for each Probe call while the hook is on: 1 if the calling thread held the GIL, 0 if
// not.
std::vector<int> gProbed;

// Called inside the released sections of Encode and SaveAll, so it must not touch Python objects;
// PyGILState_Check may be called without the GIL. When the hook is off, it costs one atomic load.
void Probe() {
  if (!gProbe.load()) return;
  const int held = PyGILState_Check();
  const std::lock_guard<std::mutex> lock(gProbeLock);
  gProbed.push_back(held);
}

// A str as UTF-16 code units; bytes as one code unit per byte.
std::u16string TextOf(const py::handle& Text) {
  if (PyBytes_Check(Text.ptr())) {
    const std::string bytes = py::reinterpret_borrow<py::bytes>(Text);
    std::u16string text(bytes.size(), u'\0');
    // The cast keeps bytes above 0x7F in range: where char is signed, 0xE9 would otherwise widen
    // to 0xFFE9 instead of 0x00E9.
    for (size_t i = 0; i < bytes.size(); ++i) text[i] = static_cast<unsigned char>(bytes[i]);
    return text;
  }
  if (!PyUnicode_Check(Text.ptr())) throw py::type_error("text must be str or bytes");
  // surrogatepass: a lone surrogate reaches the library as it is.
  PyObject* units = PyUnicode_AsEncodedString(Text.ptr(), "utf-16-le", "surrogatepass");
  // The encoder has already set the Python exception; error_already_set picks it up and carries it
  // through the C++ frames.
  if (units == nullptr) throw py::error_already_set();
  // The encoder returns a new reference, so it is stolen, not borrowed; a borrow would leak one
  // bytes object per text.
  const py::bytes owned = py::reinterpret_steal<py::bytes>(units);
  char* data = nullptr;
  Py_ssize_t size = 0;
  PyBytes_AsStringAndSize(owned.ptr(), &data, &size);
  // Two bytes make one code unit, and the codec named with its byte order writes no byte order
  // mark. U+1F600 arrives as four bytes and becomes the two units D83D DE00. The copy below takes
  // the pairs as they lie, which relies on a little-endian host.
  std::u16string text(static_cast<size_t>(size / 2), u'\0');
  std::memcpy(text.data(), data, static_cast<size_t>(size));
  return text;
}

// The tuple's order is a contract with the Python side: nine values, read by position, so a new
// one must be added at both ends. A value of the wrong type raises from its cast, and one that
// CheckArgs rejects becomes a ValueError, both before the GIL is released.
TRequestArgs ArgsOf(const py::tuple& A) {
  TRequestArgs args;
  args.Encoding = A[0].cast<int32_t>();
  args.LevelBits = A[1].cast<int32_t>();
  args.QuietZone = A[2].cast<int32_t>();
  args.Family = A[3].cast<int32_t>();
  args.Version = A[4].cast<int32_t>();
  args.Mask = A[5].cast<int32_t>();
  args.Flags = A[6].cast<int32_t>();
  args.Height = A[7].cast<int32_t>();
  args.Stem = A[8].cast<std::string>();
  const std::string problem = velmar_python::CheckArgs(args);
  if (!problem.empty()) throw py::value_error(problem);
  return args;
}

// Style is read by position too: scale, foreground, background, dpi, invert. Picture, SavePath and
// save_all all come through here, so the limits below hold for each of them.
tavrik_files::TPictureSettings PictureOf(const std::string& Format, const py::tuple& Style) {
  tavrik_files::TPictureSettings picture;
  const auto format = tavrik::PictureFormatNamed(Format);
  // The empty case must be tested first, since the second test reads the optional. A known name
  // that is not a file format is refused like an unknown one.
  if (!format || !tavrik::IsFileFormat(*format))
    throw py::value_error("no picture format " + Format);
  picture.Format = *format;
  picture.Style.Scale = Style[0].cast<int32_t>();
  picture.Style.Foreground = Style[1].cast<uint32_t>();
  picture.Style.Background = Style[2].cast<uint32_t>();
  picture.Style.Dpi = Style[3].cast<int32_t>();
  picture.Invert = Style[4].cast<bool>();
  if (picture.Style.Scale < 1 || picture.Style.Scale > 64)
    throw py::value_error("scale must be 1 to 64 pixels per module");
  if (picture.Style.Dpi < 0) throw py::value_error("dpi must be 0 or more");
  return picture;
}

// The picture as bytes (PNG, SVG, or the terminal drawing as UTF-8).
py::bytes Picture(const TSymbolData& Symbol, const std::string& Format, const py::tuple& Style) {
  // Reads Python objects, so it has to come before the release below; the drawing then works on
  // C++ values alone.
  const tavrik_files::TPictureSettings picture = PictureOf(Format, Style);
  std::string out;
  {
    py::gil_scoped_release release;
    if (picture.Format == tavrik::TPictureFormat::Png) {
      std::vector<uint8_t> png;
      std::string error;
      if (tavrik::EncodePng(Symbol.Grid, picture.Style, png, error))
        out.assign(png.begin(), png.end());
    } else if (picture.Format == tavrik::TPictureFormat::Svg) {
      out = tavrik::SvgText(Symbol.Grid, picture.Style);
    } else {
      out = tavrik::TerminalText(Symbol.Grid, picture.Invert);
    }
  }
  // Making a bytes object needs the GIL, which the end of the block above has taken back.
  return py::bytes(out);
}

void SavePath(const TSymbolData& Symbol, const std::string& Path, const std::string& Format,
              const py::tuple& Style) {
  const tavrik_files::TPictureSettings picture = PictureOf(Format, Style);
  tavrik_files::TWriteFailure failure;
  // The result and the failure are kept outside the block so that the OSError is raised only once
  // the GIL is held again.
  bool written = false;
  {
    py::gil_scoped_release release;
    written = tavrik_files::WritePictureFile(Path, Symbol.Grid, picture, failure);
  }
  if (!written) {
    PyErr_SetString(PyExc_OSError, failure.Message(Path).c_str());
    throw py::error_already_set();
  }
}

// Takes the symbol as non-const because it stores the tuple in Rows. Later calls hand out that
// same tuple, which callers can share since neither it nor its bytes can be changed.
py::object Matrix(TPySymbol& Symbol) {
  if (Symbol.Rows) return Symbol.Rows;
  const tavrik::TModuleGrid& grid = Symbol.Data.Grid;
  py::tuple rows(static_cast<size_t>(grid.Height()));
  for (int32_t y = 0; y < grid.Height(); ++y)
    rows[static_cast<size_t>(y)] = py::bytes(reinterpret_cast<const char*>(grid.SymbolRow(y)),
                                             static_cast<size_t>(grid.Width()));
  Symbol.Rows = rows;
  return rows;
}

// Converts the text and arguments first, encodes without the GIL, then wraps the result as
// (symbols, facts, refusal). A refusal by the library is no exception here: the list is empty, and
// the facts and words tell the Python side why.
py::tuple Encode(const py::handle& Text, const py::tuple& Args, std::optional<int32_t> Parts) {
  std::u16string text = TextOf(Text);
  const TRequestArgs args = ArgsOf(Args);
  velmar_python::TEncoded encoded;
  {
    py::gil_scoped_release release;
    Probe();
    encoded = velmar_python::Encode(std::move(text), args, Parts);
  }
  py::list symbols;
  // Each symbol is moved out, leaving encoded.Symbols hollow; only Facts and Refusal may be read
  // after this loop.
  for (TSymbolData& symbol : encoded.Symbols) symbols.append(TPySymbol{std::move(symbol), {}});
  return py::make_tuple(symbols, encoded.Facts, encoded.Refusal);
}

// NameOf may return anything pybind11 can convert: the flags below give a tuple for each row, the
// other tables a plain string. The table's order is kept, because callers use the place as the
// number.
template <typename TTable, typename TName>
py::list Names(const TTable& Table, TName NameOf) {
  py::list names;
  for (const auto& row : Table) names.append(NameOf(row));
  return names;
}

// Every name and number the Python side uses, from the library's tables.
py::dict Tables() {
  py::dict t;
  py::list encodings;
  // The place in the list is the enum's number, which is what comes back as the first value of the
  // arguments tuple.
  for (int32_t e = 0; e < velmar::kEncodingCount; ++e)
    encodings.append(velmar::EncodingName(static_cast<velmar::TQRCodeEncoding>(e)));
  t["encodings"] = encodings;
  py::list families;
  for (int32_t f = 0; f < velmar::FamilyCount(); ++f) {
    const auto family = static_cast<velmar::TSymbolFamily>(f);
    py::dict row;
    row["name"] = velmar::SymbolFamilyName(family);
    // The keys come from the table, so a row added to FamilyFields() reaches Python without a
    // change here.
    for (const velmar::TFamilyField& field : velmar::FamilyFields())
      row[field.Name] = field.Read(*velmar::DescriptionOf(family));
    families.append(row);
  }
  t["families"] = families;
  t["facts"] = Names(velmar::FactFields(), [](const auto& f) { return f.Name; });
  // A flag's place gives its bit: "gs1" is third, so its bit is 1 << 2, or 4.
  t["flags"] = Names(velmar::RequestFlags(),
                     [](const auto& f) { return py::make_tuple(f.Name, f.Default, f.Needs); });
  t["modes"] = Names(velmar::ModeNames(), [](const char* n) { return n; });
  t["reasons"] = Names(velmar::ReasonCodes(), [](const char* n) { return n; });
  t["reason_items"] = Names(velmar::ReasonItemNames(), [](const char* n) { return n; });
  t["formats"] = Names(tavrik::kPictureFormatNames, [](const char* n) { return n; });
  py::list levels;  // by format bits
  // The list is indexed by the bits themselves, so it must not be sorted by strength: a levelBits
  // fact is used as the index directly.
  for (int32_t bits = 0; bits < 4; ++bits) {
    velmar::TErrorCorrectionLevel level;
    level.SetBits(bits);
    levels.append(std::string(1, level.Name()));
  }
  t["levels"] = levels;
  return t;
}

// The size a name gives ("M3", "R13x77", "12"), as (family, version), or None.
py::object SizeFromName(const std::string& Name) {
  velmar::TSymbolFamily family = velmar::sfQR;
  int32_t version = 0;
  // An unknown name gives None, not an exception, so the caller can choose its own error.
  if (!velmar::SymbolSizeFromName(Name, family, version)) return py::none();
  return py::make_tuple(static_cast<int>(family), version);
}

std::string SizeName(int32_t Family, int32_t Version) {
  return velmar::SymbolSizeName(static_cast<velmar::TSymbolFamily>(Family), Version);
}

py::dict FactsOf(const TPySymbol& Symbol) {
  py::dict facts;
  const auto fields = velmar::FactFields();
  // Names and numbers are paired by place alone, so Facts must have one entry for every field.
  for (size_t f = 0; f < fields.size(); ++f) facts[fields[f].Name] = Symbol.Data.Facts[f];
  return facts;
}

std::string LevelName(const TPySymbol& Symbol) {
  velmar::TErrorCorrectionLevel level;
  level.SetBits(Fact(Symbol, "levelBits"));
  return std::string(1, level.Name());
}

// A symbol's state for pickle (process pools): its area and its facts.
py::tuple StateOf(const TPySymbol& Symbol) {
  const tavrik::TModuleGrid& g = Symbol.Data.Grid;
  // The whole area is read from the first row's address, so rows must lie end to end without
  // padding: 29 by 29 modules are 841 bytes. The buffer view relies on the same layout.
  const auto* cells = reinterpret_cast<const char*>(g.SymbolRow(0));
  return py::make_tuple(g.Width(), g.Height(), g.QuietZone(), g.Version(),
                        py::bytes(cells, static_cast<size_t>(g.Width()) * g.Height()),
                        Symbol.Data.Facts);
}

// Reads the tuple in the order StateOf wrote it; a change to one needs the same change in the
// other.
TPySymbol SymbolOf(const py::tuple& State) {
  const auto width = State[0].cast<int32_t>();
  const auto height = State[1].cast<int32_t>();
  const std::string cells = State[4].cast<std::string>();
  auto facts = State[5].cast<std::vector<int32_t>>();
  // The sides are tested before they are multiplied, as a negative one would turn into a huge
  // size. The cell count keeps the loop below inside the string, and the fact count keeps Fact and
  // FactsOf inside the vector.
  if (width < 1 || height < 1 || cells.size() != static_cast<size_t>(width) * height ||
      facts.size() != velmar::FactFields().size())
    throw py::value_error("not the state of a symbol");
  velmar::TByteMatrix matrix(width, height);
  for (int32_t y = 0; y < height; ++y)
    for (int32_t x = 0; x < width; ++x)
      matrix.SetBoolean(x, y, cells[static_cast<size_t>(y) * width + x] != 0);
  // The grid takes the version before the quiet zone, while the state holds them the other way
  // round, hence 3 before 2. Rows stays empty and is built again on demand.
  return TPySymbol{{tavrik::TModuleGrid(matrix, State[3].cast<int32_t>(), State[2].cast<int32_t>()),
                    std::move(facts)},
                   {}};
}

void DefineSymbol(py::module_& m) {
  using S = TPySymbol;
  py::class_<S>(m, "Symbol", py::buffer_protocol())
      .def_property_readonly("width", [](const S& s) { return s.Data.Grid.Width(); })
      .def_property_readonly("height", [](const S& s) { return s.Data.Grid.Height(); })
      .def_property_readonly("quiet_zone", [](const S& s) { return s.Data.Grid.QuietZone(); })
      .def_property_readonly("version", [](const S& s) { return Fact(s, "version"); })
      .def_property_readonly("mask", [](const S& s) { return Fact(s, "mask"); })
      .def_property_readonly("level", &LevelName)
      .def_property_readonly(
          "symbol",
          [](const S& s) {
            return velmar::SymbolFamilyName(static_cast<velmar::TSymbolFamily>(Fact(s, "family")));
          })
      .def_property_readonly("size_name",
                             [](const S& s) {
                               return velmar::SymbolSizeName(
                                   static_cast<velmar::TSymbolFamily>(Fact(s, "family")),
                                   Fact(s, "version"));
                             })
      .def_property_readonly("facts", &FactsOf)
      .def_property_readonly("matrix", &Matrix)
      .def("_picture", [](const S& s, const std::string& f,
                          const py::tuple& st) { return Picture(s.Data, f, st); })
      .def("_save_path", [](const S& s, const std::string& p, const std::string& f,
                            const py::tuple& st) { SavePath(s.Data, p, f, st); })
      .def(py::pickle(&StateOf, &SymbolOf))
      .def_buffer([](const S& s) {
        const tavrik::TModuleGrid& g = s.Data.Grid;
        // A view of the grid's own memory, not a copy: shape (height, width), strides (width, 1),
        // so in an area 29 wide the module at x 3, y 2 is byte 2 * 29 + 3 = 61. The final true
        // marks it read-only, which is what makes the const_cast acceptable.
        return py::buffer_info(const_cast<uint8_t*>(g.SymbolRow(0)), 1,
                               py::format_descriptor<uint8_t>::format(), 2, {g.Height(), g.Width()},
                               {g.Width(), 1}, true);
      });
}

}  // namespace

PYBIND11_MODULE(_velmarqrcode, m) {
  m.attr("__version__") = VELMAR_QRCODE_VERSION_STRING;
  // Encode can put a TPySymbol in its list only once this class is registered.
  DefineSymbol(m);
  m.def("tables", &Tables);
  m.def("size_from_name", &SizeFromName);
  m.def("size_name", &SizeName);
  m.def("encode", &Encode, py::arg("text"), py::arg("args"), py::arg("parts") = py::none());
  m.def("save_all", [](const py::sequence& Texts, const std::string& Pattern, const py::tuple& Args,
                       const std::string& Format, const py::tuple& Style) {
    std::vector<std::u16string> texts;
    texts.reserve(py::len(Texts));
    // Every text is converted while the GIL is held and before any thread starts, so one of the
    // wrong type raises before a file is written. SaveAll keeps references to this vector and to
    // the arguments, which live until it returns.
    for (const py::handle text : Texts) texts.push_back(TextOf(text));
    return velmar_python::SaveAll(texts, Pattern, ArgsOf(Args), PictureOf(Format, Style), Probe);
  });
  m.def("_gil_probe", [](bool On) {
    const std::lock_guard<std::mutex> lock(gProbeLock);
    // Cleared under the lock before the switch is set, so a new run doesn't start with old
    // entries.
    gProbed.clear();
    gProbe.store(On);
  });
  m.def("_gil_probed", [] {
    const std::lock_guard<std::mutex> lock(gProbeLock);
    // Returns a copy, made while the lock is still held.
    return gProbed;
  });
}

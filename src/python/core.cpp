// The compiled core of the Python package effrad (imported as effrad._core): the model's
// computation as two NumPy ufuncs, the check that finds refused values, the entries' names and
// ranges, the entry syntax and the result line's format. The package's Python code dispatches on
// the kind of array (NumPy, masked, pandas, xarray, Dask) and writes the messages; everything that
// decides a number or a refusal is here, in the program's own code.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#define NPY_NO_DEPRECATED_API NPY_1_7_API_VERSION
#include <numpy/arrayobject.h>
#include <numpy/ufuncobject.h>

#if defined(__i386__) || defined(__x86_64__)
#include <xmmintrin.h>
#endif

#include <algorithm>
#include <array>
#include <cfenv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <tuple>

#include "entries/entry_table.h"
#include "entries/number_syntax.h"
#include "model/arithmetic.h"
#include "model/effective_radiation.h"
#include "text/fixed_point.h"

namespace py = pybind11;

namespace effrad {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr std::size_t kInputs = std::tuple_size_v<decltype(kEntryRows)>;

// The one check of a value of data, whatever the entry: the entry table's, with the other
// entries missing (NaN, which it leaves alone).
bool refused(std::size_t column, double value) {
    std::array<double, kInputs> values;
    values.fill(kNaN);
    values[column] = value;
    return check_values(values, true).has_value();
}

// The latitude's column, whose NaN (a missing latitude) leaves the quantities that read the
// latitude NaN; the others' NaN carry through the formulas by themselves.
std::size_t latitude_column() {
    for (std::size_t k = 0; k < kEntryRows.size(); ++k) {
        if (kEntryRows[k].integer != nullptr) return k;
    }
    return kEntryRows.size();
}
const std::size_t kLatitude = latitude_column();
constexpr std::size_t kOutputs = std::tuple_size_v<decltype(kQuantityRows)>;

// Whether a loop on this thread met a refused value since the package last asked. The loops run
// on the thread that calls the ufunc (NumPy does not spread one call over threads), so the
// package reads this right after its call, on the same thread.
thread_local bool refused_since_asked = false;

// The arithmetic's own mode for the duration of a loop, whatever the caller left: the x87 control
// word of the program (64-bit significand, to nearest, exceptions masked), and on SSE the default
// MXCSR (to nearest, no flush of subnormals to zero, exceptions masked). The caller's environment,
// its exception flags included, is put back after: the loop's comparisons of NaN raise none that
// NumPy would report.
class ArithmeticMode {
public:
    ArithmeticMode() {
        std::fegetenv(&saved_);
#if defined(__i386__) || defined(__x86_64__)
        set_x87_control_word(kExtendedPrecisionControlWord);
        _mm_setcsr(kDefaultMxcsr);
#endif
    }
    ~ArithmeticMode() {
        std::fesetenv(&saved_);
    }
    ArithmeticMode(const ArithmeticMode&) = delete;
    ArithmeticMode& operator=(const ArithmeticMode&) = delete;

private:
#if defined(__i386__) || defined(__x86_64__)
    static constexpr unsigned kDefaultMxcsr = 0x1F80;
#endif
    std::fenv_t saved_{};
};

double load(const char* data) {
    double value;
    std::memcpy(&value, data, sizeof value);
    return value;
}

void store(char* data, double value) {
    std::memcpy(data, &value, sizeof value);
}

// The inner loops of the ufuncs (float64 in, float64 out; NumPy casts and buffers the rest).
// `args` holds the six inputs and then the outputs, `steps` their strides in bytes. Elements are
// read a chunk at a time and computed together, which the software arithmetic does over vector
// lanes.
template <bool AllQuantities>
void entry_loop(char** args, const npy_intp* dimensions, const npy_intp* steps, void* /*data*/) {
    const ArithmeticMode mode;
    const npy_intp size = dimensions[0];
    constexpr std::size_t kOperands = kInputs + (AllQuantities ? kOutputs : 1);
    std::array<char*, kInputs + kOutputs> pointers{};
    for (std::size_t k = 0; k < kOperands; ++k)
        pointers[k] = args[k];
    constexpr npy_intp kChunk = 256;
    std::array<std::array<double, kInputs>, kChunk> values;
    std::array<Entries, kChunk> entries;
    std::array<Quantities, kChunk> computed;
    std::array<bool, kChunk> read;
    for (npy_intp start = 0; start < size; start += kChunk) {
        const npy_intp count = std::min(kChunk, size - start);
        const auto rows = std::span(values).first(static_cast<std::size_t>(count));
        for (auto& row : rows) {
            for (std::size_t k = 0; k < kInputs; ++k) {
                row[k] = load(pointers[k]);
                pointers[k] += steps[k];
            }
        }
        // A refused value gives NaN in its element and is noted (NaN, a missing value, is never
        // refused); a missing latitude reads as 0, and the quantities that read it become NaN.
        const std::size_t to_compute = accepted_entries(rows, entries, read);
        if (to_compute < rows.size()) refused_since_asked = true;
        compute_effective_radiation(std::span(entries).first(to_compute),
                                    std::span(computed).first(to_compute));
        std::size_t next = 0;
        for (npy_intp i = 0; i < count; ++i) {
            const auto at = static_cast<std::size_t>(i);
            Quantities q{kNaN, kNaN, kNaN, kNaN, kNaN, kNaN};
            if (read[at]) {
                q = computed[next++];
                if (std::isnan(values[at][kLatitude])) q.COB = q.KOB = q.F0 = kNaN;
            }
            if constexpr (AllQuantities) {
                for (std::size_t k = 0; k < kOutputs; ++k) {
                    store(pointers[kInputs + k], q.*kQuantityRows[k].value);
                    pointers[kInputs + k] += steps[kInputs + k];
                }
            } else {
                store(pointers[kInputs], q.F0);
                pointers[kInputs] += steps[kInputs];
            }
        }
    }
}

// What NumPy keeps of a ufunc lives as long as the module.
PyUFuncGenericFunction flux_loops[] = {&entry_loop<false>};
PyUFuncGenericFunction quantities_loops[] = {&entry_loop<true>};
void* no_data[] = {nullptr};
template <std::size_t N>
constexpr std::array<char, N> doubles() {
    std::array<char, N> types{};
    types.fill(NPY_DOUBLE);
    return types;
}
std::array<char, kInputs + 1> flux_types = doubles<kInputs + 1>();
std::array<char, kInputs + kOutputs> quantities_types = doubles<kInputs + kOutputs>();

std::string quantity_names() {
    std::string names;
    for (const QuantityRow& row : kQuantityRows) {
        names += (names.empty() ? "" : ", ") + std::string(row.name);
    }
    return names;
}

std::string ufunc_doc(std::string_view outputs, std::string_view function) {
    std::string entries;
    for (const EntryRow& row : kEntryRows) {
        entries += (entries.empty() ? "" : ", ") + std::string(row.name);
    }
    return std::string(outputs) + " of the six float64 entries (" + entries +
           "); NaN where a value is refused. where= follows NumPy's rule: without out=, the "
           "elements where it is False are left uninitialised (effrad." +
           std::string(function) + " gives NaN there).";
}

py::object make_ufunc(PyUFuncGenericFunction* loops, char* types, int outputs, const char* name,
                      const char* doc) {
    PyObject* ufunc = PyUFunc_FromFuncAndData(loops, no_data, types, 1, static_cast<int>(kInputs),
                                              outputs, PyUFunc_None, name, doc, 0);
    if (ufunc == nullptr) throw py::error_already_set();
    return py::reinterpret_steal<py::object>(ufunc);
}

// The refused values of entry `column` in `values` (any shape, read in C order), where `used` is
// true (the same shape; none: everywhere): how many there are and the flat index of the first
// (-1 for none).
py::tuple refusals(const py::array_t<double, py::array::c_style | py::array::forcecast>& values,
                   std::size_t column, const py::object& used) {
    if (column >= kInputs) throw py::value_error("refusals: no such entry");
    std::optional<py::array_t<bool, py::array::c_style | py::array::forcecast>> mask;
    if (!used.is_none()) {
        mask = py::array_t<bool, py::array::c_style | py::array::forcecast>::ensure(used);
        if (!mask || mask->size() != values.size()) {
            throw py::value_error("refusals: the mask is not the values' size");
        }
    }
    const double* data = values.data();
    const bool* in_use = mask ? mask->data() : nullptr;
    py::ssize_t count = 0;
    py::ssize_t first = -1;
    for (py::ssize_t i = 0; i < values.size(); ++i) {
        if (in_use != nullptr && !in_use[i]) continue;
        if (!refused(column, data[i])) continue;
        if (first < 0) first = i;
        ++count;
    }
    return py::make_tuple(count, first);
}

// The text as the entry's bytes, or nullopt when it cannot be a token: longer than a token may
// be, or not representable (a lone surrogate has no encoding).
std::optional<std::string> token_bytes(const py::str& text) {
    PyObject* bytes = PyUnicode_AsUTF8String(text.ptr());
    if (bytes == nullptr) {
        PyErr_Clear();
        return std::nullopt;
    }
    std::string token = py::reinterpret_steal<py::bytes>(bytes);
    return token;
}

py::object optional_value(const std::optional<double>& value) {
    return value ? py::object(py::float_(*value)) : py::object(py::none());
}

}  // namespace
}  // namespace effrad

PYBIND11_MODULE(_core, module) {
    using namespace effrad;
    module.doc() = "The compiled core of effrad; use the functions of the package itself.";
    if (kLatitude >= kInputs) throw std::logic_error("effrad._core: no latitude among the entries");
    if (_import_array() < 0 || _import_umath() < 0) throw py::error_already_set();
    module.attr("__version__") = EFFRAD_VERSION;

    // Each entry's name and the range of its values in data (a latitude's: degrees north), and
    // the names of the quantities, in their orders: the package names its arguments, checks and
    // results after these.
    py::tuple entries(kInputs);
    for (std::size_t k = 0; k < kInputs; ++k) {
        const EntryRow& row = kEntryRows[k];
        const bool latitude = row.integer != nullptr;
        entries[k] =
            py::make_tuple(std::string(row.name), latitude ? -kDataLatitudeLimit : row.lower,
                           latitude ? kDataLatitudeLimit : row.upper);
    }
    module.attr("ENTRIES") = entries;
    py::tuple quantities(kOutputs);
    for (std::size_t k = 0; k < kOutputs; ++k)
        quantities[k] = std::string(kQuantityRows[k].name);
    module.attr("QUANTITIES") = quantities;
    module.attr("MAX_TOKEN_LENGTH") = kMaxNumberTokenLength;

    // The ufuncs' docstrings, named from the tables; NumPy keeps the pointers, so they live as
    // long as the process.
    static const std::string flux_doc = ufunc_doc(kQuantityRows.back().name, "flux");
    static const std::string quantities_doc = ufunc_doc(quantity_names(), "quantities");
    module.attr("flux") = make_ufunc(flux_loops, flux_types.data(), 1, "flux", flux_doc.c_str());
    module.attr("quantities") =
        make_ufunc(quantities_loops, quantities_types.data(), static_cast<int>(kOutputs),
                   "quantities", quantities_doc.c_str());
    module.def(
        "take_refusal",
        [] {
            const bool refused = refused_since_asked;
            refused_since_asked = false;
            return refused;
        },
        "Whether a loop on this thread met a refused value since the last call; clears it.");
    module.def("refusals", &refusals, py::arg("values"), py::arg("column"), py::arg("used"),
               "(count, first flat index) of the refused values of one entry, where `used` (or "
               "everywhere when None).");
    module.def(
        "format_result", [](double F0) { return format_fixed(F0, 8, 2); }, py::arg("F0"));
    module.def(
        "parse_real",
        [](const py::str& text) {
            const auto token = token_bytes(text);
            return optional_value(token ? parse_real(*token) : std::nullopt);
        },
        py::arg("text"));
    module.def(
        "parse_integer",
        [](const py::str& text) -> py::object {
            const auto token = token_bytes(text);
            const auto value = token ? parse_integer(*token) : std::nullopt;
            return value ? py::object(py::int_(*value)) : py::object(py::none());
        },
        py::arg("text"));
}

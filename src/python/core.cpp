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
#include "model/arithmetic.h"
#include "model/effective_radiation.h"
#include "entries/number_syntax.h"
#include "text/fixed_point.h"

namespace py = pybind11;

namespace effrad {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr std::size_t kInputs = 6;

// The columns are the entries in the dialogue's order; the loop below stores them into their
// fields by name, and this is where that order is held to the entry table.
constexpr std::size_t kLatitude = 3;
bool entry_table_in_column_order() {
    const std::array<double Entries::*, kInputs> fields = {&Entries::T, &Entries::TD, &Entries::N,
                                                           nullptr,     &Entries::T0, &Entries::D};
    for (std::size_t k = 0; k < kEntryRows.size(); ++k) {
        if (kEntryRows[k].real != fields[k]) return false;
    }
    return kEntryRows[kLatitude].integer == &Entries::GS;
}

// Whether a latitude is a whole number: finite, and without a fraction. Every double of 2^52 or
// more in magnitude is whole; below that the conversion to an integer is exact.
bool is_whole(double value) {
    if (!(std::fabs(value) < 0x1p52)) return std::isfinite(value);
    return static_cast<double>(static_cast<std::int64_t>(value)) == value;
}

// Why a value of an entry is refused. NaN, a missing value, never is.
enum class Refusal { none, not_whole, outside };
Refusal refusal(const EntryRow& row, double value) {
    if (std::isnan(value)) return Refusal::none;
    if (row.integer != nullptr && !is_whole(value)) return Refusal::not_whole;
    return within_range(row, value) ? Refusal::none : Refusal::outside;
}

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

// One element's six values read into `entries`, unless one is refused (false, the refusal
// noted). A missing latitude (NaN) reads as 0; the quantities that depend on it become NaN after.
bool read_element(const std::array<double, kInputs>& values, Entries& entries) {
    bool refused = false;
    for (std::size_t k = 0; k < kInputs; ++k) {
        refused |= refusal(kEntryRows[k], values[k]) != Refusal::none;
    }
    if (refused) {
        refused_since_asked = true;
        return false;
    }
    const double lat = values[kLatitude];
    entries.T = values[0];
    entries.TD = values[1];
    entries.N = values[2];
    entries.GS = std::isnan(lat) ? std::int16_t{0} : static_cast<std::int16_t>(lat);
    entries.T0 = values[4];
    entries.D = values[5];
    return true;
}

// The inner loops of the ufuncs (float64 in, float64 out; NumPy casts and buffers the rest).
// `args` holds the six inputs and then the outputs, `steps` their strides in bytes. Elements are
// read a chunk at a time and computed together, which the software arithmetic does over vector
// lanes.
template <bool AllQuantities>
void entry_loop(char** args, const npy_intp* dimensions, const npy_intp* steps, void* /*data*/) {
    const ArithmeticMode mode;
    const npy_intp size = dimensions[0];
    constexpr std::size_t kOperands = kInputs + (AllQuantities ? 6 : 1);
    std::array<char*, kInputs + 6> pointers{};
    for (std::size_t k = 0; k < kOperands; ++k)
        pointers[k] = args[k];
    constexpr npy_intp kChunk = 256;
    std::array<Entries, kChunk> entries;
    std::array<Quantities, kChunk> computed;
    std::array<bool, kChunk> read;
    std::array<bool, kChunk> latitude_missing;
    for (npy_intp start = 0; start < size; start += kChunk) {
        const npy_intp count = std::min(kChunk, size - start);
        std::size_t to_compute = 0;
        for (npy_intp i = 0; i < count; ++i) {
            std::array<double, kInputs> values;
            for (std::size_t k = 0; k < kInputs; ++k) {
                values[k] = load(pointers[k]);
                pointers[k] += steps[k];
            }
            const auto at = static_cast<std::size_t>(i);
            read[at] = read_element(values, entries[to_compute]);
            latitude_missing[at] = std::isnan(values[kLatitude]);
            to_compute += read[at] ? 1u : 0u;
        }
        compute_effective_radiation(std::span(entries).first(to_compute),
                                    std::span(computed).first(to_compute));
        std::size_t next = 0;
        for (npy_intp i = 0; i < count; ++i) {
            const auto at = static_cast<std::size_t>(i);
            Quantities q{kNaN, kNaN, kNaN, kNaN, kNaN, kNaN};
            if (read[at]) {
                q = computed[next++];
                if (latitude_missing[at]) q.COB = q.KOB = q.F0 = kNaN;
            }
            if constexpr (AllQuantities) {
                const std::array<double, 6> all = {q.F1, q.KT, q.KV, q.COB, q.KOB, q.F0};
                for (std::size_t k = 0; k < 6; ++k) {
                    store(pointers[kInputs + k], all[k]);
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
char flux_types[] = {NPY_DOUBLE, NPY_DOUBLE, NPY_DOUBLE, NPY_DOUBLE,
                     NPY_DOUBLE, NPY_DOUBLE, NPY_DOUBLE};
char quantities_types[] = {NPY_DOUBLE, NPY_DOUBLE, NPY_DOUBLE, NPY_DOUBLE, NPY_DOUBLE, NPY_DOUBLE,
                           NPY_DOUBLE, NPY_DOUBLE, NPY_DOUBLE, NPY_DOUBLE, NPY_DOUBLE, NPY_DOUBLE};

py::object make_ufunc(PyUFuncGenericFunction* loops, char* types, int outputs, const char* name,
                      const char* doc) {
    PyObject* ufunc = PyUFunc_FromFuncAndData(loops, no_data, types, 1, kInputs, outputs,
                                              PyUFunc_None, name, doc, 0);
    if (ufunc == nullptr) throw py::error_already_set();
    return py::reinterpret_steal<py::object>(ufunc);
}

// The refused values of entry `column` in `values` (any shape, read in C order), where `used` is
// true (the same shape; none: everywhere): how many are not whole and the flat index of the first,
// how many are outside the range and the flat index of the first (-1 for none).
py::tuple refusals(const py::array_t<double, py::array::c_style | py::array::forcecast>& values,
                   std::size_t column, const py::object& used) {
    if (column >= kEntryRows.size()) throw py::value_error("refusals: no such entry");
    const EntryRow& row = kEntryRows[column];
    std::optional<py::array_t<bool, py::array::c_style | py::array::forcecast>> mask;
    if (!used.is_none()) {
        mask = py::array_t<bool, py::array::c_style | py::array::forcecast>::ensure(used);
        if (!mask || mask->size() != values.size()) {
            throw py::value_error("refusals: the mask is not the values' size");
        }
    }
    const double* data = values.data();
    const bool* in_use = mask ? mask->data() : nullptr;
    std::array<py::ssize_t, 3> count{};
    std::array<py::ssize_t, 3> first = {-1, -1, -1};
    for (py::ssize_t i = 0; i < values.size(); ++i) {
        if (in_use != nullptr && !in_use[i]) continue;
        const auto kind = static_cast<std::size_t>(refusal(row, data[i]));
        if (first[kind] < 0) first[kind] = i;
        ++count[kind];
    }
    constexpr auto kNotWhole = static_cast<std::size_t>(Refusal::not_whole);
    constexpr auto kOutside = static_cast<std::size_t>(Refusal::outside);
    return py::make_tuple(count[kNotWhole], first[kNotWhole], count[kOutside], first[kOutside]);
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
    if (!entry_table_in_column_order()) {
        throw std::logic_error(
            "effrad._core: the entry table is not in the order T, Td, n, lat, "
            "T0, eps that the arguments follow");
    }
    if (_import_array() < 0 || _import_umath() < 0) throw py::error_already_set();
    module.attr("__version__") = EFFRAD_VERSION;

    py::tuple entries(kEntryRows.size());
    for (std::size_t k = 0; k < kEntryRows.size(); ++k) {
        const EntryRow& row = kEntryRows[k];
        entries[k] =
            py::make_tuple(std::string(row.name), row.lower, row.upper, row.integer != nullptr);
    }
    module.attr("ENTRIES") = entries;
    module.attr("MAX_TOKEN_LENGTH") = kMaxNumberTokenLength;

    module.attr("flux") = make_ufunc(
        flux_loops, flux_types, 1, "flux",
        "F0 of six float64 entries (T, Td, n, lat, T0, eps); NaN where a value is refused.");
    module.attr("quantities") = make_ufunc(
        quantities_loops, quantities_types, 6, "quantities",
        "F1, KT, KV, COB, KOB, F0 of six float64 entries; NaN where a value is refused.");
    module.def(
        "take_refusal",
        [] {
            const bool refused = refused_since_asked;
            refused_since_asked = false;
            return refused;
        },
        "Whether a loop on this thread met a refused value since the last call; clears it.");
    module.def("refusals", &refusals, py::arg("values"), py::arg("column"), py::arg("used"),
               "(not whole: count, first flat index; outside: count, first flat index) of the "
               "refused values of one entry, where `used` (or everywhere when None).");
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

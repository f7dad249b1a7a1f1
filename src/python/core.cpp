// The compiled core of the Python package effrad (imported as effrad._core): the model's
// computation over chunks of NumPy arrays, the entries' names and ranges, the entry syntax and the
// result line's format. The package's Python code does the broadcasting, the casting to double and
// the messages; everything that decides a number is here, in the program's own code.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "entry_table.h"
#include "model/effective_radiation.h"
#include "number_syntax.h"
#include "text/fixed_point.h"

namespace py = pybind11;

namespace effrad {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// One column of a chunk: a 1-D array of doubles, any stride (0 for a broadcast value), any
// alignment.
struct Column {
    const char* data = nullptr;
    py::ssize_t stride = 0;

    double operator[](py::ssize_t i) const {
        double value;
        std::memcpy(&value, data + i * stride, sizeof value);
        return value;
    }
};

struct OutputColumn {
    char* data = nullptr;
    py::ssize_t stride = 0;

    void set(py::ssize_t i, double value) const {
        std::memcpy(data + i * stride, &value, sizeof value);
    }
};

py::array as_float64_vector(const py::handle& object, py::ssize_t size, bool writeable) {
    py::array array = py::reinterpret_borrow<py::array>(object);
    if (!py::isinstance<py::array>(object) || array.ndim() != 1 ||
        !array.dtype().is(py::dtype::of<double>()) || array.shape(0) != size ||
        (writeable && !array.writeable())) {
        throw py::type_error("compute: chunks are 1-D float64 arrays of one length");
    }
    return array;
}

// Whether a latitude is a whole number: finite, and without a fraction. Every double of 2^52 or
// more in magnitude is whole; below that the conversion to an integer is exact.
bool is_whole(double value) {
    if (!(std::fabs(value) < 0x1p52)) return std::isfinite(value);
    return static_cast<double>(static_cast<std::int64_t>(value)) == value;
}

using Columns = std::array<Column, 6>;

// The columns are the entries in the dialogue's order; the loop below stores them into their
// fields by name, and this is where that order is held to the entry table.
constexpr std::size_t kLatitude = 3;
bool entry_table_in_column_order() {
    const std::array<double Entries::*, 6> fields = {&Entries::T, &Entries::TD, &Entries::N,
                                                     nullptr,     &Entries::T0, &Entries::D};
    for (std::size_t k = 0; k < kEntryRows.size(); ++k) {
        if (kEntryRows[k].real != fields[k]) return false;
    }
    return kEntryRows[kLatitude].integer == &Entries::GS;
}

// Computes every element of a chunk: `inputs` are the six entries in the dialogue's order,
// `outputs` either F0 alone or all six quantities. Stops at the first element with a refused
// value, a value outside its range when `check` or a latitude that is not whole, and returns
// false; NaN is never refused.
bool compute_chunk(const Columns& inputs, const std::vector<OutputColumn>& outputs,
                   py::ssize_t size, bool check) {
    std::array<EntryRow, 6> rows{};
    std::copy(kEntryRows.begin(), kEntryRows.end(), rows.begin());
    std::array<OutputColumn, 6> out{};
    std::copy(outputs.begin(), outputs.end(), out.begin());
    const bool all_quantities = outputs.size() == 6;

    for (py::ssize_t i = 0; i < size; ++i) {
        std::array<double, 6> values;
        for (std::size_t k = 0; k < values.size(); ++k)
            values[k] = inputs[k][i];
        bool outside = false;
        for (std::size_t k = 0; k < values.size(); ++k)
            outside |= !within_range(rows[k], values[k]) && !std::isnan(values[k]);
        const double lat = values[kLatitude];
        const bool latitude_missing = std::isnan(lat);
        if ((check && outside) || !(latitude_missing || is_whole(lat))) return false;

        Entries entries;
        entries.T = values[0];
        entries.TD = values[1];
        entries.N = values[2];
        // Outside 16 bits a whole latitude is clamped, which keeps its cloud band: the band
        // search gives everything below 5 the first band and everything above 74 the last.
        entries.GS = latitude_missing
                         ? std::int16_t{0}
                         : static_cast<std::int16_t>(std::clamp(lat, -32768.0, 32767.0));
        entries.T0 = values[4];
        entries.D = values[5];
        Quantities q = compute_effective_radiation(entries);
        if (latitude_missing) q.COB = q.KOB = q.F0 = kNaN;
        if (all_quantities) {
            out[0].set(i, q.F1);
            out[1].set(i, q.KT);
            out[2].set(i, q.KV);
            out[3].set(i, q.COB);
            out[4].set(i, q.KOB);
            out[5].set(i, q.F0);
        } else {
            out[0].set(i, q.F0);
        }
    }
    return true;
}

bool compute(const py::sequence& inputs, const py::sequence& outputs, bool check) {
    if (inputs.size() != kEntryRows.size() || (outputs.size() != 1 && outputs.size() != 6)) {
        throw py::type_error("compute: six inputs and one or six outputs");
    }
    if (!py::isinstance<py::array>(outputs[0])) throw py::type_error("compute: arrays only");
    const py::ssize_t size = py::reinterpret_borrow<py::array>(outputs[0]).size();
    // The arrays stay referenced by the sequences while the GIL is released.
    Columns in;
    for (std::size_t k = 0; k < in.size(); ++k) {
        const py::array array = as_float64_vector(inputs[k], size, false);
        in[k] = {static_cast<const char*>(array.data()), array.strides(0)};
    }
    std::vector<OutputColumn> out;
    for (const py::handle object : outputs) {
        py::array array = as_float64_vector(object, size, true);
        out.push_back({static_cast<char*>(array.mutable_data()), array.strides(0)});
    }
    const py::gil_scoped_release unlocked;
    return compute_chunk(in, out, size, check);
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
    module.attr("__version__") = EFFRAD_VERSION;

    py::tuple entries(kEntryRows.size());
    for (std::size_t k = 0; k < kEntryRows.size(); ++k) {
        const EntryRow& row = kEntryRows[k];
        entries[k] =
            py::make_tuple(std::string(row.name), row.lower, row.upper, row.integer != nullptr);
    }
    module.attr("ENTRIES") = entries;

    module.def("compute", &compute, py::arg("inputs"), py::arg("outputs"), py::arg("check"),
               "Computes one chunk: six 1-D float64 input arrays, one (F0) or six (F1, KT, KV, "
               "COB, KOB, F0) output arrays of the same length. False, and the rest left undone, "
               "at the first element with a refused value; the GIL is released meanwhile.");
    module.def(
        "format_result", [](double F0) { return format_fixed(F0, 8, 2); }, py::arg("F0"));
    module.def(
        "parse_real", [](const std::string& text) { return optional_value(parse_real(text)); },
        py::arg("text"));
    module.def(
        "parse_integer",
        [](const std::string& text) -> py::object {
            const auto value = parse_integer(text);
            return value ? py::object(py::int_(*value)) : py::object(py::none());
        },
        py::arg("text"));
}

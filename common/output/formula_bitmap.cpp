// Bitmap 600: the mixture formula g(x) = sum_i Weight_i / (sqrt(2 pi)
// StdDev_i) exp[-(x - Current_i)^2 / (2 StdDev_i^2)], in the column names of
// the fit table. The rows come from tools/formula_bitmap.
#include "common/output/formula_bitmap.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

constexpr int kStride = (kFormulaBitmapWidth + 7) / 8;

constexpr std::uint8_t kBits[] = {
#include "common/output/formula_bitmap_bits.inc"
};
static_assert(sizeof kBits == static_cast<std::size_t>(kStride) * kFormulaBitmapHeight,
              "the rows of the formula picture fill its table");

// White ground in set bits.
const BitmapResource kFormula{kFormulaBitmapId, kFormulaBitmapWidth, kFormulaBitmapHeight, kStride, kBits};

}  // namespace

void RegisterFormulaBitmap(InstanceHandle instance) {
  // The framework keeps every registration, so an instance is given the
  // picture only once however often a program or test starts a document.
  static std::vector<InstanceHandle> registered;
  if (std::find(registered.begin(), registered.end(), instance) != registered.end()) return;
  registered.push_back(instance);
  RegisterBitmapResources(instance, &kFormula, 1);
}

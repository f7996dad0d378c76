/*
 * Runs the typed checks once on a matrix of double and once on one of std::complex<double>. They
 * follow one distinction: NumElements is the count in use, MaxElements the count that storage was
 * allocated for, and a resize or an assignment reallocates only when the first would exceed the
 * second. Known values are written before an operation, so that kept, copied and zeroed elements
 * can be told apart after it. The last test calls the raw Copy and Zero helpers directly.
 */
#include <complex>
#include <limits>
#include <new>

#include <gtest/gtest.h>

#include "Matrix.h"

using namespace QuorvelixModelBuilder;

// Holds no state; it only gives the typed tests a template to instantiate, with the element type
// visible in them as TypeParam.
template <typename T>
class MatrixTyped : public testing::Test {
};
using ElementTypes = testing::Types<double, std::complex<double>>;
TYPED_TEST_SUITE(MatrixTyped, ElementTypes);

namespace {

// Writes first, first + 1 and so on through the linear index, stopping at NumElements, so spare
// storage is not touched. With four elements, Fill(m, 1.0) gives 1, 2, 3, 4.
template <typename T>
void Fill(Matrix<T>& m, double first)
{
    for (size_t i = 0; i < m.NumElements(); ++i) {
        m(i) = T(first + static_cast<double>(i));
    }
}

} // namespace

TYPED_TEST(MatrixTyped, DefaultIsEmptyTwoDimensional)
{
    Matrix<TypeParam> m;
    EXPECT_EQ(m.NumElements(), 0u);
    EXPECT_EQ(m.MaxElements(), 0u);
    EXPECT_EQ(m.NumDimensions(), 2u);
    EXPECT_EQ(m.Dimension(0), 0u);
    EXPECT_EQ(m.Dimension(1), 0u);
}

TYPED_TEST(MatrixTyped, ReshapeGrowsStorageOnlyWhenNeeded)
{
    Matrix<TypeParam> m;
    const size_t row3[] = {1, 3};
    m.ResizeMultidimensional(2, row3);
    EXPECT_EQ(m.NumElements(), 3u);
    EXPECT_EQ(m.MaxElements(), 3u);
    // A stride is the product of the dimensions before it, so a first dimension of 1 leaves both
    // strides at 1.
    EXPECT_EQ(m.Stride(0), 1u);
    EXPECT_EQ(m.Stride(1), 1u);
    Fill(m, 1.0);

    const size_t row2[] = {1, 2};
    m.ResizeMultidimensional(2, row2); // shrinking keeps storage and values
    EXPECT_EQ(m.NumElements(), 2u);
    EXPECT_EQ(m.MaxElements(), 3u);
    EXPECT_EQ(m(0), TypeParam(1.0));
    EXPECT_EQ(m(1), TypeParam(2.0));

    const size_t empty[] = {0, 4};
    // One zero dimension makes the count 0 * 4 = 0, but the storage for three elements stays.
    m.ResizeMultidimensional(2, empty);
    EXPECT_EQ(m.NumElements(), 0u);
    EXPECT_EQ(m.MaxElements(), 3u);

    const size_t row5[] = {1, 5};
    m.ResizeMultidimensional(2, row5); // growing reallocates to exactly the count
    EXPECT_EQ(m.NumElements(), 5u);
    EXPECT_EQ(m.MaxElements(), 5u);
    for (size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(m(i), TypeParam()) << i; // new storage starts zeroed
    }
}

TYPED_TEST(MatrixTyped, ColumnMajorStridesAndMoreDimensions)
{
    Matrix<TypeParam> m;
    const size_t sizes[] = {2, 3, 4};
    m.ResizeMultidimensional(3, sizes);
    EXPECT_EQ(m.NumElements(), 24u);
    EXPECT_EQ(m.NumDimensions(), 3u);
    // The strides are 1, 2 and 2 * 3 = 6, and the count is 2 * 3 * 4 = 24.
    EXPECT_EQ(m.Stride(0), 1u);
    EXPECT_EQ(m.Stride(1), 2u);
    EXPECT_EQ(m.Stride(2), 6u);
    const size_t flat[] = {3, 2};
    // Six elements fit in the storage for 24, so only the shape and the strides change.
    m.ResizeMultidimensional(2, flat);
    EXPECT_EQ(m.NumDimensions(), 2u);
    EXPECT_EQ(m.Stride(1), 3u);
    EXPECT_EQ(m.MaxElements(), 24u);
}

TYPED_TEST(MatrixTyped, SizesTooLargeToAllocateThrowAndKeepTheMatrixValid)
{
    Matrix<TypeParam> m;
    // The first product already exceeds size_t. The second count fits, and overflows only when
    // multiplied by the element size of 8 or 16 bytes.
    const size_t overflowsCount[] = {std::numeric_limits<size_t>::max() / 2, 3};
    const size_t overflowsBytes[] = {std::numeric_limits<size_t>::max() / 4, 1};
    EXPECT_THROW(m.ResizeMultidimensional(2, overflowsCount), std::bad_array_new_length);
    EXPECT_THROW(m.ResizeMultidimensional(2, overflowsBytes), std::bad_array_new_length);
    EXPECT_EQ(m.NumElements(), 0u);
    EXPECT_EQ(m.MaxElements(), 0u);
}

TYPED_TEST(MatrixTyped, CopyFromCopiesTheSmallerCountAndZeroesTheRest)
{
    const TypeParam source[] = {TypeParam(1), TypeParam(2), TypeParam(3), TypeParam(4),
                                TypeParam(5)};
    const struct {
        size_t iSize;
        TypeParam expected[4];
    } cases[] = {
        {2, {TypeParam(1), TypeParam(2), TypeParam(), TypeParam()}},
        {4, {TypeParam(1), TypeParam(2), TypeParam(3), TypeParam(4)}},
        {5, {TypeParam(1), TypeParam(2), TypeParam(3), TypeParam(4)}},
        {0, {TypeParam(), TypeParam(), TypeParam(), TypeParam()}},
    };
    for (const auto& c : cases) {
        Matrix<TypeParam> m;
        const size_t row4[] = {1, 4};
        m.ResizeMultidimensional(2, row4);
        // Leaves 9 to 12 in the matrix, so a zero found later was written by CopyFrom and is not
        // left from fresh storage.
        Fill(m, 9.0);
        m.CopyFrom(source, c.iSize);
        for (size_t i = 0; i < 4; ++i) {
            EXPECT_EQ(m(i), c.expected[i]) << "iSize " << c.iSize << " element " << i;
        }
    }
}

// Assignment and copy construction are deep: the sanitizer build catches a
// double free, and the values must not follow the source afterwards.
TYPED_TEST(MatrixTyped, CopiesAreIndependent)
{
    Matrix<TypeParam> source;
    const size_t row4[] = {1, 4};
    source.ResizeMultidimensional(2, row4);
    Fill(source, 1.0);

    Matrix<TypeParam> assigned;
    assigned = source;
    Matrix<TypeParam> constructed(source);
    const Matrix<TypeParam>& alias = assigned;
    assigned = alias; // self-assignment keeps everything
    // Storage shared with the source would show this -1 in the copies, which must still read 1.
    source(0) = TypeParam(-1.0);
    for (const Matrix<TypeParam>* p : {&assigned, &constructed}) {
        ASSERT_EQ(p->NumElements(), 4u);
        EXPECT_EQ(p->Dimension(0), 1u);
        EXPECT_EQ(p->Dimension(1), 4u);
        EXPECT_EQ((*p)(0), TypeParam(1.0));
        EXPECT_EQ((*p)(3), TypeParam(4.0));
    }

    Matrix<TypeParam> threeD;
    const size_t sizes[] = {2, 2, 2};
    threeD.ResizeMultidimensional(3, sizes);
    threeD = source; // fewer dimensions: the longer arrays stay
    EXPECT_EQ(threeD.NumDimensions(), 2u);
    EXPECT_EQ(threeD.NumElements(), 4u);
    EXPECT_EQ(threeD.MaxElements(), 8u);
}

TEST(MatrixUtilities, CopyAndZero)
{
    MatrixUtilities::Copy<double>(nullptr, nullptr, 0); // nothing to copy: no access
    MatrixUtilities::Zero<double>(nullptr, 0);
    const std::complex<double> in[2] = {{1, 2}, {3, 4}};
    std::complex<double> out[3] = {{9, 9}, {9, 9}, {9, 9}};
    MatrixUtilities::Copy(in, out, 2);
    EXPECT_EQ(out[1], std::complex<double>(3, 4));
    // Only the first two items are cleared; the third keeps its 9s, which shows that neither
    // helper writes past its count.
    MatrixUtilities::Zero(out, 2);
    EXPECT_EQ(out[0], std::complex<double>());
    EXPECT_EQ(out[2], std::complex<double>(9, 9));
}

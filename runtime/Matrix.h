// Owning column-major N-dimensional array (N >= 2) of double or
// std::complex<double>; carries the pole and zero lists of the s-domain filter.
#ifndef QUORVELIX_MATRIX_H
#define QUORVELIX_MATRIX_H

#include <algorithm>
#include <cassert>
#include <complex>
#include <cstddef>
#include <limits>
#include <new>

namespace QuorvelixModelBuilder {

namespace MatrixUtilities {

// Block copy of iElements elements; the ranges must not overlap.
template <typename T>
void Copy(const T* pIn, T* pOut, size_t iElements)
{
    if (iElements == 0) {
        return;
    }
    assert(pIn != 0 && pOut != 0);
    std::copy_n(pIn, iElements, pOut);
}

template <typename T>
void Zero(T* pIn, size_t iElements)
{
    for (size_t i = 0; i < iElements; ++i) {
        pIn[i] = T();
    }
}

} // namespace MatrixUtilities

template <typename T>
class Matrix {
public:
    // An empty 0 by 0 matrix that already owns both two-entry arrays.
    Matrix() : m_piDimension(new size_t[2]()), m_piColumnMajorStride(new size_t[2]()) {}

    // Copies are deep; a matrix never shares its arrays.
    Matrix(const Matrix& other) : Matrix() { *this = other; }

    ~Matrix()
    {
        delete[] m_pData;
        delete[] m_piDimension;
        delete[] m_piColumnMajorStride;
    }

    // Same shape as the other (as ResizeMultidimensional gives it), then its
    // elements; storage is reused whenever it is large enough.
    Matrix& operator=(const Matrix& other)
    {
        if (this != &other) {
            Reshape(other.m_nDimensions, other.m_piDimension);
            MatrixUtilities::Copy<T>(other.m_pData, m_pData, other.m_iNumElements);
        }
        return *this;
    }

    // Storage only grows, to exactly the new count; when it grows the old
    // element values are dropped, otherwise they stay where they were.
    void ResizeMultidimensional(size_t nDimensions, const size_t* piDimension)
    {
        assert(nDimensions >= 2);
        assert(piDimension != 0);
        Reshape(nDimensions, piDimension);
    }

    // Sets the capacity to exactly iMaxElements; a change drops the contents.
    void SetMaxElements(size_t iMaxElements)
    {
        if (iMaxElements == m_iMaxElements) {
            return;
        }
        if (iMaxElements > std::numeric_limits<size_t>::max() / sizeof(T)) {
            throw std::bad_array_new_length();
        }
        T* pNew = iMaxElements > 0 ? new T[iMaxElements]() : nullptr;
        delete[] m_pData;
        m_pData = pNew;
        m_iMaxElements = iMaxElements;
    }

    size_t NumElements() const { return m_iNumElements; }

    // Fills from a plain array: the first min(count, iSize) elements are
    // copied, the rest of the matrix is zeroed.
    template <typename T2>
    void CopyFrom(const T2* pData, size_t iSize)
    {
        assert(pData != 0);
        const size_t iCopy = std::min(m_iNumElements, iSize);
        MatrixUtilities::Copy<T>(pData, m_pData, iCopy);
        if (iCopy < m_iNumElements) {
            MatrixUtilities::Zero<T>(m_pData + iCopy, m_iNumElements - iCopy);
        }
    }

    T& operator()(size_t i)
    {
        assert(i < m_iNumElements);
        return m_pData[i];
    }
    const T& operator()(size_t i) const
    {
        assert(i < m_iNumElements);
        return m_pData[i];
    }

    // Read access to the shape, for users and tests that need it.
    size_t NumDimensions() const { return m_nDimensions; }
    size_t Dimension(size_t k) const
    {
        assert(k < m_nDimensions);
        return m_piDimension[k];
    }
    size_t Stride(size_t k) const
    {
        assert(k < m_nDimensions);
        return m_piColumnMajorStride[k];
    }
    size_t MaxElements() const { return m_iMaxElements; }

private:
    // Product of the sizes; a product that size_t cannot hold is reported as
    // the allocation failure it would be, never silently wrapped.
    static size_t ElementCount(size_t nDimensions, const size_t* piDimension)
    {
        size_t count = 1;
        for (size_t k = 0; k < nDimensions; ++k) {
            if (piDimension[k] == 0) {
                return 0;
            }
        }
        for (size_t k = 0; k < nDimensions; ++k) {
            if (count > std::numeric_limits<size_t>::max() / piDimension[k]) {
                throw std::bad_array_new_length();
            }
            count *= piDimension[k];
        }
        return count;
    }

    void Reshape(size_t nDimensions, const size_t* piDimension)
    {
        const size_t count = ElementCount(nDimensions, piDimension);
        if (nDimensions > m_nDimensions) {
            // Allocate both before releasing either, so a failed allocation
            // leaves the matrix as it was.
            size_t* piDim = new size_t[nDimensions]();
            size_t* piStride = nullptr;
            try {
                piStride = new size_t[nDimensions]();
            } catch (...) {
                delete[] piDim;
                throw;
            }
            delete[] m_piDimension;
            delete[] m_piColumnMajorStride;
            m_piDimension = piDim;
            m_piColumnMajorStride = piStride;
        }
        if (count > m_iMaxElements) {
            SetMaxElements(count);
        }
        m_nDimensions = nDimensions;
        m_iNumElements = count;
        size_t stride = 1;
        for (size_t k = 0; k < nDimensions; ++k) {
            m_piDimension[k] = piDimension[k];
            m_piColumnMajorStride[k] = stride;
            stride *= piDimension[k];
        }
    }

    T* m_pData = nullptr;
    size_t m_nDimensions = 2;
    size_t* m_piDimension = nullptr;
    size_t m_iNumElements = 0;
    size_t m_iMaxElements = 0;
    size_t* m_piColumnMajorStride = nullptr;
};

} // namespace QuorvelixModelBuilder

#endif

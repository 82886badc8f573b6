#pragma once
// The part of the output's DPI helper that the attribute model uses: the DPI and the font-size
// to pixel-height conversions. Kept here until the graphics layer provides the full helper, to
// which it then moves.
#include <cstdint>
#include <memory>

class IktDPIHelper {
public:
    virtual ~IktDPIHelper() = default;
    virtual int32_t GetDPI() const = 0;
    // The pixel height of a font size, a whole number held as a double.
    virtual double FontValueToHeight(double FontSize, double FontPercent) const = 0;
    virtual int32_t FontValueToHeightInt(double FontSize, double FontPercent) const = 0;
};

// Sizes in points at a fixed DPI: height = size x DPI / 72, rounded.
class TktPointDPIHelper : public IktDPIHelper {
public:
    explicit TktPointDPIHelper(int32_t DPI) : FDPI(DPI) {}
    int32_t GetDPI() const override { return FDPI; }
    double FontValueToHeight(double FontSize, double FontPercent) const override;
    int32_t FontValueToHeightInt(double FontSize, double FontPercent) const override;

private:
    int32_t FDPI;
};

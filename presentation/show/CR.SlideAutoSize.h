#pragma once
// Text auto-size of slides: the fitting port the text layout implements and the common scale of a
// normalisation group (the same text element of every slide made from one master slide shows one
// font size).
#include "presentation/elements/CR.GarbageCollector.h"

#include <memory>
#include <vector>

class TktSlideElement;

// Finds the font scale at which an element's text fills its box. The text layout implements it and
// the program installs it as a service; without one no text is refitted.
class IktTextSizeFitter {
public:
    virtual ~IktTextSizeFitter() = default;
    // The largest scale in (0, 1] at which Element's text, at MaxPoint points for its largest
    // font, fits its box.
    virtual double FitScale(TktSlideElement& Element, double MaxPoint) = 0;
};

using TktAutoSizeElementItems = std::vector<std::unique_ptr<TktAutoSizeElementItem>>;

// The listed elements take one common scale, the smallest that fits each of them (a scale outside
// (0, 1] counts as 1); an item is marked Changed, its old scale kept in SavScaleFactor, when its
// scale moved. True when any did.
bool NormalizeTextSizes(TktAutoSizeElementItems& Items, IktTextSizeFitter& Fitter, double MaxPoint);

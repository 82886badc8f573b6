#pragma once
// The built-in style documents, one per interface colour, generated from ui/kit/style/*.json.
extern const char* const LightStyleJson;
extern const char* const DarkStyleJson;

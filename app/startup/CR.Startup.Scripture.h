#pragma once
// The start-up step of the scripture services, in a unit of its own: the measuring it brings in
// (the rich-text formatter) does not mix with the other services' headers.

// The word breaks of this platform, and how the process context makes the bible services: the
// catalog and the download queue in the folders the context takes from the app paths, the text
// with the word-wrap builder it is given (the project's formatter when none is).
void InstallScripture();
void RemoveScripture();

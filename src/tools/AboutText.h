#pragma once
#include <QString>

struct VersionResource;

// What the about box shows, from the version resource.
struct AboutText {
    QString title;
    QString version;   // "Version 1.0.3  Build 27"
    QString copyright; // "N/A" when the resource has none
    bool beta = false; // pre-release in both the flags and their mask
};

AboutText AboutTextFor(const VersionResource& resource);

// The pictures the loader benchmarks decode, generated the same way on every run.
#pragma once

#include <stdint.h>

#include <string>
#include <vector>

struct BenchPicture {
    std::string name;
    std::vector<uint8_t> file; // a whole PCX file: header, coded pixels, marker, colours
};

// "noisy": a photo-like picture of smooth shading under grain, where hardly two neighbouring
// pixels match, so the run-length coding gains nothing; "menu": the default menu picture;
// "flat": one colour everywhere.
std::vector<BenchPicture> BenchPictures();

// The picture named name; aborts when there is none.
BenchPicture BenchPictureNamed(const std::string& name);

// Creates a fresh directory holding each picture as NAME.pcx; returns its path.
std::string WriteBenchPictures();
// Removes that directory again.
void RemoveBenchPictures(const std::string& dir);

// A 1.44 MB FAT12 floppy image made in memory: the same files always give the same bytes.
#pragma once

#include <stdint.h>

#include <string>
#include <vector>

#include "tools/menu_disk/disk.h"

const size_t FloppyImageBytes = 1474560; // 2880 sectors of 512 bytes
// Room for files: the clusters (one sector each) after the boot sector, the two FATs and the
// root folder, and the root folder's entries after the volume label.
const size_t FloppyDataBytes = 2847 * 512;
const size_t FloppyMaxFiles = 223;

// Checks that `files` fit a floppy image: upper-case 8.3 names (letters, digits and
// ! # $ % & ' ( ) - @ ^ _ ` { } ~), no name twice, at most FloppyMaxFiles files and
// FloppyDataBytes bytes once each file is rounded up to whole 512-byte clusters. Returns false
// with a message naming the file at fault.
bool FloppyFilesFit(const std::vector<DiskFile>& files, std::string& error);

// A 1.44 MB FAT12 floppy image holding `files` in its root folder, with a fixed volume label,
// serial number and dates, so the same files always give the same bytes (in name order,
// whatever order they are given in).
bool FloppyImage(const std::vector<DiskFile>& files, std::vector<uint8_t>& image,
                 std::string& error);
// The same; an empty vector when the files do not fit (FloppyFilesFit says why).
std::vector<uint8_t> FloppyImage(const std::vector<DiskFile>& files);

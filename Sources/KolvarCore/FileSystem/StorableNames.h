#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "FileSystem/FileSystemKind.h"

namespace kolvar {

// Why a folder on a FAT, exFAT or NTFS drive cannot hold a name that Linux
// allows. The names stay exactly as they are where they are; a run leaves
// such an item out rather than store it under another name.
enum class UnstorableReason {
    // One of " * : < > ? \ | (the character is the detail).
    reservedCharacter,
    // A byte from 0x01 to 0x1F (the byte is the detail).
    controlCharacter,
    trailingDot,
    trailingSpace,
    // More than 255 UTF-16 units (FAT and exFAT).
    tooLong,
    // Bytes that are not UTF-8 (FAT and exFAT store names as UTF-16).
    notUtf8,
    // Another name of the folder differs from it only in letter case, and
    // the drive would take both for one (the other name is the detail).
    caseTwin,
};

// "reservedCharacter", "caseTwin": the reason's name in documents.
std::string_view toText(UnstorableReason reason);

// One name that cannot be stored, with why.
struct UnstorableName {
    std::string name;
    UnstorableReason reason = UnstorableReason::reservedCharacter;
    // The reserved or control character, or for a case twin the name that
    // is stored in its place; empty for the other reasons.
    std::string detail;

    friend bool operator==(const UnstorableName&, const UnstorableName&) = default;
};

// The names of one folder that a folder on a file system of `kind` cannot
// hold, in byte order, each with the first reason found. `names` are the
// folder's names on the side copied from; `kept` are the names the folder on
// the destination holds and keeps. A kept name is storable (the drive holds
// it already), and of the names that differ only in case the one stored is
// the kept one, or where none is kept the first in byte order; the others
// are case twins. A name with another fault is not counted among the twins.
// On a kind of `other` nothing is unstorable. Pure; any thread.
std::vector<UnstorableName> unstorableNames(FileSystemKind kind, const std::vector<std::string_view>& names,
                                            const std::vector<std::string_view>& kept = {});

// The key under which two names are one name on a drive that ignores case:
// each character of the Basic Multilingual Plane by ICU's simple case
// folding (u_foldCase, default mode), the rest as they are, since the upcase
// tables of exFAT and NTFS hold 65,536 UTF-16 units. So "Ä" meets "ä", "ς"
// meets "σ" and the Kelvin sign meets "K", as on an exFAT drive, while "ı"
// stays apart from "i". Folding joins a few rare letters that a drive's
// table keeps apart ("ſ" and "s", "µ" and "μ"): one of them is then left out
// and listed, never lost. Bytes that are not UTF-8 are kept as they are.
std::u32string caseKey(std::string_view name);

// "can't be stored on exFAT: ':'", "can't be stored on exFAT: differs only in
// case from “Name.txt”": the text a front end shows for one such item.
std::string unstorableText(FileSystemKind kind, UnstorableReason reason, std::string_view detail);

}  // namespace kolvar

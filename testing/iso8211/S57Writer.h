#pragma once
// Chart cell records for tests and tools, on top of the ISO 8211 writer: the usual DDR with every field
// of a base cell and its update instructions, and the fields of the data set, vector and feature
// records with defaults a test overrides where it matters. Texts are written in the one-byte and
// two-byte forms the DDR declares; binary values least significant byte first.

#include "testing/iso8211/Iso8211Writer.h"

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace zvtest::s57w
{
// The DDR of a cell: 0000 with its tag pairs, 0001, DSID, DSSI, DSPM, VRID, ATTV, VRPC, VRPT, SGCC, SG2D,
// SG3D, ARCC, AR2D, FRID, FOID, ATTF, NATF, FFPC, FFPT, FSPC, FSPT. More fields may be added.
DdrBuilder CellDdr();

// A data record that starts with its 0001 record identifier field.
RecordBuilder Record(std::uint16_t identifier);

struct SDsid
{
    std::uint8_t rcnm = 10;
    std::uint32_t rcid = 1;
    std::uint8_t expp = 1;
    std::uint8_t intu = 5;
    std::string dsnm = "ZZ500001.000";
    std::string edtn = "1";
    std::string updn = "0";
    std::string uadt = "20240101";
    std::string isdt = "20240101";
    std::string sted = "03.1";
    std::uint8_t prsp = 1;
    std::string psdn;
    std::string pred = "2.0";
    std::uint8_t prof = 1;
    std::uint16_t agen = 550;
    std::string comt;
};
FieldBuilder Dsid(const SDsid& dsid = {});

struct SDssi
{
    std::uint8_t dstr = 2;
    std::uint8_t aall = 1;
    std::uint8_t nall = 2;
    std::uint32_t nomr = 0, nocr = 0, nogr = 1, nolr = 0, noin = 0, nocn = 0, noed = 0, nofa = 0;
};
FieldBuilder Dssi(const SDssi& dssi = {});

struct SDspm
{
    std::uint8_t rcnm = 20;
    std::uint32_t rcid = 1;
    std::uint8_t hdat = 2, vdat = 17, sdat = 23;
    std::uint32_t cscl = 50000;
    std::uint8_t duni = 1, huni = 1, puni = 1, coun = 1;
    std::uint32_t comf = 10000000, somf = 10;
    std::string comt;
};
FieldBuilder Dspm(const SDspm& dspm = {});

// VRID: RCNM 110 isolated node, 120 connected node, 130 edge, 140 face.
FieldBuilder Vrid(std::uint8_t rcnm, std::uint32_t rcid, std::uint16_t rver = 1, std::uint8_t ruin = 1);
FieldBuilder Attributes(const std::vector<std::pair<std::uint16_t, std::string>>& attributes); // ATTV, ATTF
FieldBuilder
NationalAttributes(const std::vector<std::pair<std::uint16_t, std::u16string>>& attributes); // NATF

struct SPointer
{
    std::uint8_t rcnm = 120;
    std::uint32_t rcid = 1;
    std::uint8_t ornt = 255, usag = 255, topi = 255, mask = 255;
};
FieldBuilder Vrpt(const std::vector<SPointer>& pointers);
FieldBuilder Fspt(const std::vector<SPointer>& pointers); // no TOPI
FieldBuilder Sg2d(const std::vector<std::pair<std::int32_t, std::int32_t>>& yx);
FieldBuilder Sg3d(const std::vector<std::array<std::int32_t, 3>>& yxz);
FieldBuilder Arcc(std::uint8_t atyp = 1, std::uint8_t surf = 1, std::uint8_t ordr = 1, std::uint32_t reso = 0,
                  std::uint32_t fpmf = 1);
// Start, centre and end point, each Y then X.
FieldBuilder Ar2d(const std::vector<std::array<std::int32_t, 6>>& arcs);

struct SFrid
{
    std::uint8_t rcnm = 100;
    std::uint32_t rcid = 1;
    std::uint8_t prim = 1, grup = 2;
    std::uint16_t objl = 1;
    std::uint16_t rver = 1;
    std::uint8_t ruin = 1;
};
FieldBuilder Frid(const SFrid& frid = {});
FieldBuilder Foid(std::uint16_t agen, std::uint32_t fidn, std::uint16_t fids);

struct SFeaturePointer
{
    std::uint16_t agen = 550;
    std::uint32_t fidn = 1;
    std::uint16_t fids = 1;
    std::uint8_t rind = 2;
    std::string comt;
};
FieldBuilder Ffpt(const std::vector<SFeaturePointer>& pointers);
// The update instruction fields FFPC, FSPC, VRPC and SGCC: instruction, index, count.
FieldBuilder UpdateControl(std::uint8_t instruction, std::uint16_t index, std::uint16_t count);
} // namespace zvtest::s57w

namespace zvtest::s57w
{
// A small cell with a record of every kind (data set, nodes, an edge with an arc, features with
// attributes, national attributes and pointers), followed by damaged forms of it and of its DDR: the
// seed files of the reader's fuzz targets. Name and bytes.
std::vector<std::pair<std::string, std::string>> SampleFiles();
} // namespace zvtest::s57w

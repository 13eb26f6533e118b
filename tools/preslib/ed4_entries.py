#!/usr/bin/env python3
"""Authoring aid for the main chart library's look-up entries: a class entry for every object class of
the catalogue in each table its geometries need, then the entries by attribute, in the library table
format. Run once; its output is libs/s57/preslib/ed4.txt, which the build reads.

    tools/preslib/ed4_entries.py > libs/s57/preslib/ed4.txt

Entries of a class are written with the plain class entry first (it answers when no condition holds),
then the entries with conditions, the more specific ones first.
"""
import csv
import os
import re
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
CATALOGUE = os.path.join(HERE, "..", "..", "libs", "s57", "tables", "gdal", "s57objectclasses.csv")


def classes():
    """Acronym -> geometries of the catalogue's feature and meta classes."""
    out = {}
    for row in csv.DictReader(open(CATALOGUE, newline="")):
        acronym, code = row["Acronym"], int(row["Code"])
        if not (1 <= code <= 163 or 300 <= code <= 312):
            continue
        out[acronym] = {"Point": "P", "Line": "L", "Area": "A"}.keys() & set(row["Primitives"].split(";"))
        out[acronym] = "".join(g for p, g in (("Point", "P"), ("Line", "L"), ("Area", "A")) if p in out[acronym])
    return out


def name(group=26, colour="CHBLK", x=0, y=0, h=3, v=1, size="15110"):
    return "TX(OBJNAM,%d,%d,2,'%s',%d,%d,%s,%d)" % (h, v, size, x, y, colour, group)


NAME_AT_MARK = name(21, x=1, y=-1, h=3, v=1)
NAME_IN_AREA = name(26, h=1, v=2, size="15108")

# Class entries: class -> geometry -> (instruction, priority, radar, category, viewing group). Geometry
# "A" serves both boundary tables unless "S" gives the symbolized one.
C = {}


def cls(acronym, **by_geometry):
    C.setdefault(acronym, {}).update(by_geometry)


# Aids to navigation: by shape; colour and pattern in the attribute entries below.
for buoy in ("BOYCAR", "BOYINB", "BOYISD", "BOYLAT", "BOYSAW", "BOYSPP"):
    cls(buoy, P=("SY(BOYGEN03);" + NAME_AT_MARK, 8, "O", "STANDARD", 27010))
for beacon in ("BCNCAR", "BCNISD", "BCNLAT", "BCNSAW", "BCNSPP"):
    cls(beacon, P=("SY(BCNGEN03);" + NAME_AT_MARK, 8, "O", "STANDARD", 27020))
cls("BOYCAR", P=("SY(BOYCAR01);" + NAME_AT_MARK, 8, "O", "STANDARD", 27010))
cls("BOYISD", P=("SY(BOYISD12);" + NAME_AT_MARK, 8, "O", "STANDARD", 27010))
cls("BOYSAW", P=("SY(BOYSAW12);" + NAME_AT_MARK, 8, "O", "STANDARD", 27010))
cls("BOYINB", P=("SY(BOYINB01);" + NAME_AT_MARK, 8, "O", "STANDARD", 27010))
cls("BCNISD", P=("SY(BCNISD21);" + NAME_AT_MARK, 8, "O", "STANDARD", 27020))
cls("BCNSAW", P=("SY(BCNSAW13);" + NAME_AT_MARK, 8, "O", "STANDARD", 27020))
cls("DAYMAR", P=("SY(DAYSQR01)", 8, "O", "STANDARD", 27030))
cls("TOPMAR", P=("CS(TOPMAR01)", 7, "O", "STANDARD", 27025))
cls("LIGHTS", P=("CS(LIGHTS06)", 8, "O", "STANDARD", 27070))
cls("LITFLT", P=("SY(LITFLT01);" + NAME_AT_MARK, 8, "O", "STANDARD", 27010))
cls("LITVES", P=("SY(LITVES01);" + NAME_AT_MARK, 8, "O", "STANDARD", 27010))
cls("FOGSIG", P=("SY(FOGSIG01)", 6, "O", "STANDARD", 27080))
cls("RTPBCN", P=("SY(RTPBCN02)", 6, "O", "STANDARD", 27210))
cls("RADSTA", P=("SY(RASCAN01)", 6, "O", "OTHER", 38010))
cls("RADRFL", P=("SY(RADRFL03)", 6, "O", "STANDARD", 27230))
cls("RETRFL", P=("SY(RETRFL01)", 6, "O", "OTHER", 27240))
cls("RDOSTA", P=("SY(RDOSTA02)", 6, "O", "OTHER", 38010))
cls("PILPNT", P=("SY(PILPNT02)", 5, "O", "STANDARD", 22200))
cls("PILBOP", P=("SY(PILBOP02);" + NAME_AT_MARK, 6, "O", "STANDARD", 28010),
    A=("SY(PILBOP02);LS(DASH,2,TRFCD);" + NAME_IN_AREA, 6, "S", "STANDARD", 28010))
cls("CGUSTA", P=("SY(CGUSTA02)", 6, "O", "OTHER", 38030))
cls("RSCSTA", P=("SY(RSCSTA02)", 6, "O", "OTHER", 38030))
cls("SISTAT", P=("SY(SISTAT02)", 6, "O", "OTHER", 28020))
cls("SISTAW", P=("SY(SISTAT02)", 6, "O", "OTHER", 28020))
cls("RDOCAL", P=("SY(RDOCAL02)", 6, "O", "STANDARD", 25060), L=("LC(RCRTCL11)", 6, "O", "STANDARD", 25060))

# Depths, dangers and the shore.
cls("DEPARE", A=("CS(DEPARE03)", 1, "S", "DISPLAYBASE", 13030), L=("", 0, "O", "", 0))
cls("DRGARE", A=("CS(DEPARE03);AP(DRGARE01);LS(DASH,1,CHGRF)", 1, "S", "DISPLAYBASE", 13030))
cls("DEPCNT", L=("CS(DEPCNT03)", 5, "O", "OTHER", 33020))
cls("SOUNDG", P=("CS(SOUNDG03)", 6, "O", "OTHER", 33010))
cls("UNSARE", A=("AC(NODTA);AP(NODATA03);LS(SOLD,1,CHGRD)", 1, "S", "DISPLAYBASE", 11050))
cls("OBSTRN", P=("CS(OBSTRN07)", 4, "O", "OTHER", 34050), L=("CS(OBSTRN07)", 4, "O", "OTHER", 34050),
    A=("CS(OBSTRN07)", 4, "O", "OTHER", 34050))
cls("WRECKS", P=("CS(WRECKS05)", 4, "O", "OTHER", 34050), A=("CS(WRECKS05)", 4, "O", "OTHER", 34050))
cls("UWTROC", P=("CS(OBSTRN07)", 4, "O", "OTHER", 34050))
cls("LNDARE", A=("AC(LANDA);" + NAME_IN_AREA, 1, "S", "DISPLAYBASE", 12010),
    L=("LS(SOLD,1,CSTLN)", 7, "O", "DISPLAYBASE", 12010), P=("SY(LNDARE01);" + NAME_AT_MARK, 7, "O",
                                                              "DISPLAYBASE", 12010))
cls("COALNE", L=("CS(QUAPOS01)", 7, "O", "DISPLAYBASE", 12410))
cls("SLCONS", P=("SY(MORFAC03);CS(SLCONS04)", 8, "O", "DISPLAYBASE", 12410),
    L=("CS(SLCONS04)", 7, "O", "DISPLAYBASE", 12410), A=("CS(SLCONS04)", 7, "O", "DISPLAYBASE", 12410))
cls("LAKARE", A=("AC(DEPVS);LS(SOLD,1,CHBLK);" + NAME_IN_AREA, 2, "S", "STANDARD", 32050))
cls("LAKSHR", L=("LS(SOLD,1,LANDF)", 7, "O", "STANDARD", 32050), A=("LS(SOLD,1,LANDF)", 3, "S", "STANDARD", 32050))
cls("RIVERS", L=("LS(SOLD,1,CHBLK)", 5, "O", "STANDARD", 32050),
    A=("AC(DEPVS);LS(SOLD,1,CHBLK);" + NAME_IN_AREA, 2, "S", "STANDARD", 32050))
cls("RIVBNK", L=("LS(SOLD,1,CHBLK)", 5, "O", "STANDARD", 32050), A=("LS(SOLD,1,CHBLK)", 3, "S", "STANDARD", 32050))
cls("CANALS", L=("LS(SOLD,1,CHBLK)", 5, "O", "STANDARD", 32050),
    A=("AC(DEPVS);LS(SOLD,1,CHBLK);" + NAME_IN_AREA, 2, "S", "STANDARD", 32050))
cls("CANBNK", L=("LS(SOLD,1,CHBLK)", 5, "O", "STANDARD", 32050), A=("LS(SOLD,1,CHBLK)", 3, "S", "STANDARD", 32050))
cls("SBDARE", P=("SY(POSGEN03)", 3, "O", "OTHER", 34010),
    L=("LS(DOTT,1,CHGRD)", 3, "O", "OTHER", 34010), A=("LS(DOTT,1,CHGRD)", 3, "S", "OTHER", 34010))
cls("SNDWAV", P=("SY(SNDWAV02)", 4, "O", "OTHER", 34010), L=("LS(DASH,1,CHGRD)", 4, "O", "OTHER", 34010),
    A=("AP(SNDWAV01);LS(DASH,1,CHGRD)", 4, "S", "OTHER", 34010))
cls("WATTUR", P=("SY(WATTUR02)", 4, "O", "OTHER", 34010), L=("LS(DASH,1,CHGRD)", 4, "O", "OTHER", 34010),
    A=("LS(DASH,1,CHGRD);SY(WATTUR02)", 4, "S", "OTHER", 34010))
cls("WEDKLP", P=("SY(WEDKLP03)", 4, "O", "OTHER", 34010), A=("LS(DASH,1,CHGRD);SY(WEDKLP03)", 4, "S", "OTHER",
                                                                34010))
cls("SPRING", P=("SY(SPRING02)", 4, "O", "OTHER", 34010))
cls("ICEARE", A=("AP(ICEARE04);LS(DASH,1,CHGRF)", 3, "S", "OTHER", 34030))
cls("SWPARE", A=("LS(DASH,1,CHGRF);SY(SWPARE51)", 3, "S", "OTHER", 34020))
cls("MARCUL", P=("SY(MARCUL02)", 4, "O", "STANDARD", 26210), L=("LS(DASH,1,CHGRD)", 4, "O", "STANDARD", 26210),
    A=("AP(MARCUL02);LS(DASH,1,CHGRD)", 4, "S", "STANDARD", 26210))
cls("FSHFAC", P=("SY(FSHFAC03)", 4, "O", "STANDARD", 26210), L=("LC(FSHFAC02)", 4, "O", "STANDARD", 26210),
    A=("AP(FSHHAV02);LS(DASH,1,CHGRD)", 4, "S", "STANDARD", 26210))
cls("FSHGRD", A=("LS(DASH,1,CHGRD);SY(FSHGRD01)", 3, "S", "OTHER", 36050))
cls("FSHZNE", A=("LS(DASH,1,CHGRD)", 3, "S", "OTHER", 36050))

# Restrictions, routeing and areas of the sea.
cls("RESARE", A=("CS(RESARE04)", 5, "S", "STANDARD", 26010))
cls("CTNARE", P=("SY(CTNARE51)", 5, "O", "STANDARD", 26050),
    A=("SY(CTNARE51);LS(DASH,1,CHMGD)", 5, "S", "STANDARD", 26050), S=("SY(CTNARE51);LC(CTNARE51)", 5, "S",
                                                                       "STANDARD", 26050))
cls("ACHARE", P=("SY(ACHARE02);" + NAME_AT_MARK, 5, "O", "STANDARD", 26220),
    A=("SY(ACHARE51);LS(DASH,2,CHMGD);CS(RESTRN01);" + NAME_IN_AREA, 5, "S", "STANDARD", 26220),
    S=("SY(ACHARE51);LC(ACHARE51);CS(RESTRN01);" + NAME_IN_AREA, 5, "S", "STANDARD", 26220))
cls("ACHBRT", P=("SY(ACHBRT07)", 5, "O", "STANDARD", 26220),
    A=("SY(ACHBRT07);LS(DASH,1,CHMGD)", 5, "S", "STANDARD", 26220))
cls("FAIRWY", A=("LS(DASH,1,CHGRD);CS(RESTRN01)", 3, "S", "STANDARD", 26050))
cls("DWRTPT", A=("SY(TSLDEF51);LS(DASH,3,TRFCD);CS(RESTRN01)", 4, "S", "DISPLAYBASE", 15010),
    S=("SY(TSLDEF51);LC(DWRUTE51);CS(RESTRN01)", 4, "S", "DISPLAYBASE", 15010))
cls("DWRTCL", L=("LC(DWRTCL05)", 4, "O", "DISPLAYBASE", 15010))
cls("TSSLPT", A=("SY(TSLDEF51);CS(RESTRN01)", 4, "S", "DISPLAYBASE", 15010))
cls("TSSBND", L=("LS(DASH,4,TRFCD)", 7, "O", "DISPLAYBASE", 15010))
cls("TSELNE", L=("LS(SOLD,4,TRFCF)", 7, "O", "DISPLAYBASE", 15010))
cls("TSEZNE", A=("AC(TRFCF,3)", 4, "S", "DISPLAYBASE", 15010))
cls("TSSCRS", A=("AP(TSSJCT02);LS(DASH,1,TRFCD);SY(TSSCRS51)", 4, "S", "DISPLAYBASE", 15010))
cls("TSSRON", A=("AP(TSSJCT02);LS(DASH,1,TRFCD);SY(TSSRON51)", 4, "S", "DISPLAYBASE", 15010))
cls("ISTZNE", A=("LS(DASH,1,TRFCD);CS(RESTRN01)", 5, "S", "DISPLAYBASE", 15010),
    S=("LC(RESARE51);CS(RESTRN01)", 5, "S", "DISPLAYBASE", 15010))
cls("PRCARE", P=("SY(PRCARE12)", 5, "O", "DISPLAYBASE", 15010),
    A=("LS(DASH,2,TRFCD);CS(RESTRN01)", 4, "S", "DISPLAYBASE", 15010),
    S=("AP(TSSJCT02);LC(PRCARE51);CS(RESTRN01)", 4, "S", "DISPLAYBASE", 15010))
cls("TWRTPT", A=("SY(TWRTPT52,ORIENT);LS(DASH,1,TRFCD);CS(RESTRN01)", 4, "S", "DISPLAYBASE", 15010))
cls("RCTLPT", P=("SY(RCTLPT52,ORIENT)", 4, "O", "STANDARD", 25010),
    A=("SY(RCTLPT52,ORIENT);LS(DASH,1,TRFCD)", 4, "S", "STANDARD", 25010))
cls("RCRTCL", L=("LC(RCRTCL11)", 4, "O", "STANDARD", 25020))
cls("RECTRC", L=("LC(RECTRC09)", 4, "O", "STANDARD", 25020), A=("LC(RECTRC10)", 4, "S", "STANDARD", 25020))
cls("NAVLNE", L=("LS(DASH,1,CHBLK)", 4, "O", "STANDARD", 25020))
cls("FERYRT", L=("LC(FERYRT01)", 4, "O", "STANDARD", 25030), A=("SY(FRYARE51);LC(FERYRT01)", 4, "S", "STANDARD",
                                                                 25030))
cls("SUBTLN", A=("LS(DASH,2,CHMGD)", 5, "S", "STANDARD", 26040))
cls("ARCSLN", A=("LC(ARCSLN01)", 4, "S", "STANDARD", 25010))
cls("ASLXIS", L=("LS(DASH,2,TRFCD)", 4, "O", "STANDARD", 25010))
cls("CBLARE", A=("SY(CBLARE51);LS(DASH,2,CHMGD);CS(RESTRN01)", 3, "S", "STANDARD", 26230),
    S=("SY(CBLARE51);LC(CBLARE51);CS(RESTRN01)", 3, "S", "STANDARD", 26230))
cls("CBLSUB", L=("LC(CBLSUB06)", 3, "O", "STANDARD", 24010))
cls("CBLOHD", L=("LS(DASH,2,CHGRD)", 4, "O", "DISPLAYBASE", 12210))
cls("PIPARE", P=("SY(INFARE51)", 3, "O", "STANDARD", 26230),
    A=("LS(DASH,2,CHMGD);CS(RESTRN01)", 3, "S", "STANDARD", 26230), S=("LC(PIPARE51);CS(RESTRN01)", 3, "S",
                                                                       "STANDARD", 26230))
cls("PIPSOL", P=("SY(INFARE51)", 3, "O", "STANDARD", 24010), L=("LC(PIPSOL06)", 3, "O", "STANDARD", 24010))
cls("PIPOHD", L=("LS(SOLD,2,CHGRD)", 4, "O", "DISPLAYBASE", 12210))
cls("MIPARE", P=("SY(CTYARE51)", 5, "O", "STANDARD", 26040),
    A=("SY(ENTRES61);LS(DASH,2,CHMGD)", 5, "S", "STANDARD", 26040),
    S=("SY(ENTRES61);LC(CTYARE51)", 5, "S", "STANDARD", 26040))
cls("DMPGRD", P=("SY(CHINFO06)", 4, "O", "STANDARD", 26240), A=("LS(DASH,1,CHMGD);SY(INFARE51)", 4, "S", "STANDARD",
                                                                   26240))
cls("ICNARE", P=("SY(INFARE51)", 4, "O", "STANDARD", 26240), A=("LS(DASH,1,CHMGD)", 4, "S", "STANDARD", 26240))
cls("SPLARE", P=("SY(EVENTS02)", 4, "O", "STANDARD", 26240), A=("LS(DASH,1,CHMGD);SY(EVENTS02)", 4, "S", "STANDARD",
                                                                   26240))
cls("CTSARE", P=("SY(INFARE51)", 4, "O", "STANDARD", 26240), A=("LS(DASH,1,CHMGD)", 4, "S", "STANDARD", 26240))
cls("OSPARE", A=("LS(DASH,2,CHMGD);CS(RESTRN01)", 4, "S", "STANDARD", 26040))
cls("PRDARE", P=("SY(PRDINS02)", 4, "O", "STANDARD", 22220), A=("LS(DASH,1,CHBLK)", 4, "S", "STANDARD", 22220))
cls("SEAARE", P=(name(26, "CHBLK", h=1, v=2, size="15110"), 3, "O", "OTHER", 36020),
    A=(name(26, "CHBLK", h=1, v=2, size="15110"), 3, "S", "OTHER", 36020))
cls("LOCMAG", P=("SY(LOCMAG01)", 4, "O", "OTHER", 31080), L=("LC(NAVARE51)", 4, "O", "OTHER", 31080),
    A=("LC(NAVARE51);SY(LOCMAG01)", 4, "S", "OTHER", 31080))
cls("MAGVAR", P=("SY(MAGVAR01)", 4, "O", "OTHER", 31080), L=("LC(NAVARE51)", 4, "O", "OTHER", 31080),
    A=("LC(NAVARE51);SY(MAGVAR01)", 4, "S", "OTHER", 31080))
cls("CURENT", P=("SY(CURENT01,ORIENT)", 4, "O", "OTHER", 33060))
for stream in ("TS_PRH", "TS_PNH", "TS_PAD", "TS_TIS", "TS_FEB"):
    cls(stream, P=("SY(TIDSTR01,ORIENT)", 4, "O", "OTHER", 33060), A=("LC(TIDINF51)", 4, "S", "OTHER", 33060))
for tide in ("T_HMON", "T_NHMN", "T_TIMS"):
    cls(tide, P=("SY(TIDEHT01)", 4, "O", "OTHER", 33050), A=("LC(TIDINF51)", 4, "S", "OTHER", 33050))
cls("TIDEWY", L=("LS(DASH,1,CHGRD)", 4, "O", "OTHER", 33060), A=("LS(DASH,1,CHGRD)", 4, "S", "OTHER", 33060))
cls("RADLNE", L=("LS(DOTT,1,TRFCD)", 4, "O", "STANDARD", 25040))
cls("RADRNG", A=("LS(DASH,1,TRFCD)", 4, "S", "STANDARD", 25040))
for zone in ("ADMARE", "CONZNE", "COSARE", "CUSZNE", "EXEZNE", "FRPARE", "HRBARE", "TESARE"):
    cls(zone, A=("LC(ADMARE01)", 1, "S", "OTHER", 36050))
cls("HRBARE", A=("LC(ADMARE01);" + NAME_IN_AREA, 1, "S", "OTHER", 36050))
cls("STSLNE", L=("LC(ADMARE01)", 1, "O", "OTHER", 36050))

# Harbour, shore works, bridges and land.
cls("BERTHS", P=("SY(BRTHNO01);" + NAME_AT_MARK, 6, "O", "OTHER", 32440),
    L=("LS(SOLD,1,CHGRD);" + NAME_AT_MARK, 6, "O", "OTHER", 32440),
    A=("LS(DASH,1,CHGRD);" + NAME_IN_AREA, 6, "S", "OTHER", 32440))
cls("BRIDGE", P=("SY(BRIDGE01)", 8, "O", "DISPLAYBASE", 12210), L=("LS(SOLD,4,CHGRD)", 8, "O", "DISPLAYBASE", 12210),
    A=("AC(CHBRN);LS(SOLD,1,CSTLN)", 8, "O", "DISPLAYBASE", 12210))
cls("CAUSWY", L=("LS(SOLD,4,CSTLN)", 6, "O", "STANDARD", 22010), A=("AC(CHBRN);LS(SOLD,1,CSTLN)", 6, "O", "STANDARD",
                                                                     22010))
cls("DAMCON", P=("SY(POSGEN03)", 8, "O", "DISPLAYBASE", 12410), L=("LS(SOLD,3,CSTLN)", 8, "O", "DISPLAYBASE", 12410),
    A=("AC(CHBRN);LS(SOLD,1,CSTLN)", 8, "O", "DISPLAYBASE", 12410))
cls("DYKCON", L=("LS(SOLD,3,CSTLN)", 6, "O", "STANDARD", 22010), A=("AC(CHBRN);LS(SOLD,1,CSTLN)", 6, "O", "STANDARD",
                                                                     22010))
cls("GATCON", P=("SY(GATCON04)", 8, "O", "DISPLAYBASE", 12410), L=("LS(SOLD,4,CHGRD)", 8, "O", "DISPLAYBASE", 12410),
    A=("LS(SOLD,1,CSTLN);SY(GATCON03)", 8, "O", "DISPLAYBASE", 12410))
cls("DOCARE", A=("AC(DEPVS);LS(SOLD,1,CHGRD);" + NAME_IN_AREA, 2, "S", "STANDARD", 22010))
cls("DRYDOC", A=("AC(CHBRN);LS(SOLD,1,CSTLN)", 6, "O", "STANDARD", 22010))
cls("FLODOC", L=("LS(SOLD,2,CSTLN)", 6, "O", "STANDARD", 22010), A=("AC(CHBRN);LS(SOLD,1,CSTLN)", 6, "O", "STANDARD",
                                                                     22010))
cls("LOKBSN", A=("AC(DEPVS);LS(SOLD,1,CHGRD)", 2, "S", "STANDARD", 22010))
cls("GRIDRN", P=("SY(POSGEN03)", 6, "O", "STANDARD", 22010), A=("AP(FOULAR01);LS(SOLD,1,CHGRD)", 6, "O", "STANDARD",
                                                                   22010))
cls("PONTON", L=("LS(SOLD,2,CSTLN)", 6, "O", "STANDARD", 22010), A=("AC(CHBRN);LS(SOLD,1,CSTLN)", 6, "O", "STANDARD",
                                                                     22010))
cls("HULKES", P=("SY(HULKES01)", 6, "O", "STANDARD", 22010), A=("AC(CHBRN);LS(SOLD,1,CSTLN)", 6, "O", "STANDARD",
                                                                   22010))
cls("MORFAC", P=("SY(MORFAC04)", 6, "O", "STANDARD", 22010), L=("LS(SOLD,2,CHBLK)", 6, "O", "STANDARD", 22010),
    A=("AC(CHBRN);LS(SOLD,1,CSTLN)", 6, "O", "STANDARD", 22010))
cls("HRBFAC", P=("SY(HRBFAC09)", 6, "O", "OTHER", 32410), A=("LS(DASH,1,CHMGD);SY(HRBFAC09)", 6, "S", "OTHER", 32410))
cls("SMCFAC", P=("SY(SMCFAC02)", 6, "O", "OTHER", 32410), A=("LS(DASH,1,CHMGD);SY(SMCFAC02)", 6, "S", "OTHER", 32410))
cls("CRANES", P=("SY(CRANES01)", 6, "O", "OTHER", 32440), A=("LS(SOLD,1,CHGRD);SY(CRANES01)", 6, "O", "OTHER", 32440))
cls("CONVYR", L=("LS(SOLD,2,CHGRD)", 6, "O", "OTHER", 32440), A=("LS(SOLD,1,CHGRD)", 6, "O", "OTHER", 32440))
cls("OFSPLF", P=("SY(OFSPLF01);" + NAME_AT_MARK, 6, "O", "STANDARD", 12210),
    A=("AC(CHBRN);LS(SOLD,1,CSTLN);SY(OFSPLF01)", 6, "O", "STANDARD", 12210))
cls("PYLONS", P=("SY(POSGEN03)", 6, "O", "STANDARD", 22010), A=("AC(CHBRN);LS(SOLD,1,CSTLN)", 6, "O", "STANDARD",
                                                                   22010))
cls("BUAARE", P=("SY(BUAARE02);" + NAME_AT_MARK, 3, "O", "STANDARD", 22240),
    A=("AC(CHBRN,1);LS(SOLD,1,LANDF);" + NAME_IN_AREA, 3, "S", "STANDARD", 22240))
cls("BUISGL", P=("SY(BUISGL01)", 6, "O", "OTHER", 32220), A=("AC(CHBRN);LS(SOLD,1,LANDF)", 6, "O", "OTHER", 32220))
cls("LNDMRK", P=("SY(POSGEN01)", 6, "O", "OTHER", 32220), L=("LS(SOLD,1,LANDF)", 6, "O", "OTHER", 32220),
    A=("LS(SOLD,1,LANDF);SY(POSGEN04)", 6, "O", "OTHER", 32220))
cls("SILTNK", P=("SY(TNKCON02)", 6, "O", "OTHER", 32220), A=("AC(CHBRN);LS(SOLD,1,LANDF)", 6, "O", "OTHER", 32220))
cls("FORSTC", P=("SY(FORSTC01)", 6, "O", "OTHER", 32220), L=("LS(SOLD,2,LANDF)", 6, "O", "OTHER", 32220),
    A=("LS(SOLD,1,LANDF)", 6, "O", "OTHER", 32220))
cls("CHKPNT", P=("SY(CHKPNT01)", 6, "O", "OTHER", 32220), A=("LS(DASH,1,CHMGD);SY(CHKPNT01)", 6, "S", "OTHER", 32220))
cls("CTRPNT", P=("SY(POSGEN01)", 6, "O", "OTHER", 32220))
cls("LNDELV", P=("SY(HILTOP01)", 4, "O", "OTHER", 32010), L=("LS(SOLD,1,LANDF)", 4, "O", "OTHER", 32010))
cls("LNDRGN", P=("SY(POSGEN04);" + NAME_AT_MARK, 3, "O", "OTHER", 32010), A=(NAME_IN_AREA, 3, "S", "OTHER", 32010))
cls("SLOTOP", L=("LS(SOLD,1,CSTLN)", 3, "O", "OTHER", 32010))
cls("SLOGRD", P=("SY(HILTOP01)", 3, "O", "OTHER", 32010), A=("LS(DASH,1,LANDF)", 3, "S", "OTHER", 32010))
cls("VEGATN", P=("SY(TREPNT04)", 3, "O", "OTHER", 32030), L=("LS(DOTT,1,LANDF)", 3, "O", "OTHER", 32030),
    A=("AP(VEGATN03);LS(DOTT,1,LANDF)", 3, "S", "OTHER", 32030))
cls("RAPIDS", P=("SY(WATTUR02)", 4, "O", "OTHER", 32050), L=("LS(SOLD,1,CHGRD)", 4, "O", "OTHER", 32050),
    A=("LS(SOLD,1,CHGRD)", 4, "S", "OTHER", 32050))
cls("WATFAL", P=("SY(POSGEN03)", 4, "O", "OTHER", 32050), L=("LS(SOLD,2,CHGRD)", 4, "O", "OTHER", 32050))
cls("LOGPON", P=("SY(TMBYRD01)", 4, "O", "OTHER", 32050), A=("LS(DASH,1,CHGRD)", 4, "S", "OTHER", 32050))
cls("AIRARE", P=("SY(AIRARE02)", 4, "O", "OTHER", 32240), A=("AP(AIRARE02);LS(SOLD,1,LANDF)", 4, "S", "OTHER", 32240))
cls("RUNWAY", P=("SY(AIRARE02)", 4, "O", "OTHER", 32240), L=("LS(SOLD,3,LANDF)", 4, "O", "OTHER", 32240),
    A=("AC(CHBRN);LS(SOLD,1,LANDF)", 4, "S", "OTHER", 32240))
cls("RAILWY", L=("LS(DASH,2,LANDF)", 4, "O", "OTHER", 32250))
cls("ROADWY", P=("SY(POSGEN04)", 4, "O", "OTHER", 32250), L=("LS(SOLD,1,LANDF)", 4, "O", "OTHER", 32250),
    A=("LS(SOLD,1,LANDF)", 4, "S", "OTHER", 32250))
cls("TUNNEL", P=("SY(POSGEN04)", 4, "O", "OTHER", 32250), L=("LS(DASH,1,LANDF)", 4, "O", "OTHER", 32250),
    A=("LS(DASH,1,LANDF)", 4, "S", "OTHER", 32250))
cls("FNCLNE", L=("LS(SOLD,1,LANDF)", 4, "O", "OTHER", 32250))
cls("SQUARE", P=("SY(POSGEN04)", 4, "O", "OTHER", 32250), L=("LS(SOLD,1,LANDF)", 4, "O", "OTHER", 32250),
    A=("LS(SOLD,1,LANDF)", 4, "S", "OTHER", 32250))
cls("OILBAR", L=("LS(DASH,2,CHBLK)", 6, "O", "STANDARD", 22010))
cls("DISMAR", P=("CS(dismar01)", 4, "O", "OTHER", 33080))
cls("NEWOBJ", P=("CS(SYMINS02)", 4, "O", "STANDARD", 21010), L=("CS(SYMINS02)", 4, "O", "STANDARD", 21010),
    A=("CS(SYMINS02)", 4, "S", "STANDARD", 21010))

# Meta classes: coverage and quality through their procedures, the rest without a drawing of their own.
cls("M_COVR", A=("CS(DATCVR03)", 1, "S", "OTHER", 31040))
# The zone of confidence as its star patterns inside a grey dashed limit; red is kept for hazards. Without
# CATZOC the quality is not known.
cls("M_QUAL", A=("AP(NODATA03);LS(DASH,2,CHGRD)", 5, "O", "OTHER", 31010))
cls("M_SREL", A=("CS(sdd___01)", 5, "O", "OTHER", 31010))
cls("M_CSCL", A=("LC(SCLBDY51)", 1, "S", "OTHER", 31030))
cls("M_NSYS", A=("LC(MARSYS51)", 1, "S", "OTHER", 31040))
cls("M_ACCY", A=("LC(LOWACC01)", 1, "S", "OTHER", 31010))
for meta in ("M_HDAT", "M_HOPA", "M_NPUB", "M_PROD", "M_SDAT", "M_UNIT", "M_VDAT"):
    cls(meta, A=("LC(NAVARE51)", 1, "S", "OTHER", 31040))

# Attribute entries: class -> geometry -> list of (conditions, instruction); the class entry's
# priority, radar, category and viewing group apply.
ATTR = {}


def attr(acronym, geometry, conditions, instruction):
    ATTR.setdefault((acronym, geometry), []).append((conditions, instruction))


SHAPES = {1: "BOYCON01", 2: "BOYCAN01", 3: "BOYSPH01", 4: "BOYPIL01", 5: "BOYSPR01", 6: "BOYBAR01", 7: "BOYSUP01",
          8: "BOYGEN03"}
# Lateral buoys by shape and colour: cans and cones carry their colour, pillars and spars their letters.
for lateral in ("BOYLAT",):
    attr(lateral, "P", "BOYSHP2,COLOUR4", "SY(BOYLAT13);" + NAME_AT_MARK)
    attr(lateral, "P", "BOYSHP2,COLOUR3", "SY(BOYLAT23);" + NAME_AT_MARK)
    attr(lateral, "P", "BOYSHP1,COLOUR3", "SY(BOYLAT14);" + NAME_AT_MARK)
    attr(lateral, "P", "BOYSHP1,COLOUR4", "SY(BOYLAT24);" + NAME_AT_MARK)
    for shape in (4, 5):
        attr(lateral, "P", "BOYSHP%d,COLOUR3,4,3" % shape, "SY(BOYLAT34);" + NAME_AT_MARK)
        attr(lateral, "P", "BOYSHP%d,COLOUR4,3,4" % shape, "SY(BOYLAT34);" + NAME_AT_MARK)
        attr(lateral, "P", "BOYSHP%d,COLOUR3" % shape,
             "SY(%s);TX('R',3,1,2,'15110',1,1,CHBLK,21);" % SHAPES[shape] + NAME_AT_MARK)
        attr(lateral, "P", "BOYSHP%d,COLOUR4" % shape,
             "SY(%s);TX('G',3,1,2,'15110',1,1,CHBLK,21);" % SHAPES[shape] + NAME_AT_MARK)
    attr(lateral, "P", "CATLAM1,COLOUR4", "SY(BOYLAT13);" + NAME_AT_MARK)
    attr(lateral, "P", "CATLAM2,COLOUR3", "SY(BOYLAT14);" + NAME_AT_MARK)
    attr(lateral, "P", "CATLAM1,COLOUR3", "SY(BOYLAT23);" + NAME_AT_MARK)
    attr(lateral, "P", "CATLAM2,COLOUR4", "SY(BOYLAT24);" + NAME_AT_MARK)
    attr(lateral, "P", "CATLAM3", "SY(BOYLAT34);" + NAME_AT_MARK)
    attr(lateral, "P", "CATLAM4", "SY(BOYLAT34);" + NAME_AT_MARK)
# Cardinal marks by category, with their topmark drawn in.
for category in (1, 2, 3, 4):
    attr("BOYCAR", "P", "CATCAM%d" % category, "SY(BOYCAR0%d);" % category + NAME_AT_MARK)
    attr("BCNCAR", "P", "CATCAM%d" % category, "SY(BCNCAR0%d);" % category + NAME_AT_MARK)
# Special purpose buoys: yellow shapes; any other colour the plain shape.
for shape, symbol in ((4, "BOYSPP11"), (5, "BOYSPP11"), (2, "BOYSPP15"), (1, "BOYSPP25"), (3, "BOYSPP35"),
                      (7, "BOYSUP02")):
    attr("BOYSPP", "P", "BOYSHP%d,COLOUR6" % shape, "SY(%s);" % symbol + NAME_AT_MARK)
for buoy in ("BOYSPP", "BOYISD", "BOYSAW", "BOYINB"):
    for shape, symbol in SHAPES.items():
        if buoy == "BOYSPP" or shape in (3, 6, 7):
            attr(buoy, "P", "BOYSHP%d" % shape, "SY(%s);" % symbol + NAME_AT_MARK)
for shape, symbol in SHAPES.items():
    attr("BOYLAT", "P", "BOYSHP%d" % shape, "SY(%s);" % symbol + NAME_AT_MARK)
attr("BOYSPP", "P", "CATSPM27", "SY(BOYMOR11);" + NAME_AT_MARK)
# Beacons by shape and colour.
BEACONS = {1: "BCNSTK02", 2: "BCNSTK02", 3: "BCNTOW01", 4: "BCNLTC01", 5: "BCNGEN01", 6: "CAIRNS01", 7: "BCNSTK02"}
for shape in (1, 2, 7):
    attr("BCNLAT", "P", "BCNSHP%d,COLOUR3" % shape, "SY(BCNLAT15);" + NAME_AT_MARK)
    attr("BCNLAT", "P", "BCNSHP%d,COLOUR4" % shape, "SY(BCNLAT16);" + NAME_AT_MARK)
for shape in (3, 4, 5):
    attr("BCNLAT", "P", "BCNSHP%d,COLOUR3" % shape, "SY(BCNLAT21);" + NAME_AT_MARK)
    attr("BCNLAT", "P", "BCNSHP%d,COLOUR4" % shape, "SY(BCNLAT22);" + NAME_AT_MARK)
attr("BCNLAT", "P", "COLOUR3", "SY(BCNLAT15);" + NAME_AT_MARK)
attr("BCNLAT", "P", "COLOUR4", "SY(BCNLAT16);" + NAME_AT_MARK)
attr("BCNSPP", "P", "COLOUR6", "SY(BCNSPP13);" + NAME_AT_MARK)
attr("BCNSAW", "P", "BCNSHP3", "SY(BCNSAW21);" + NAME_AT_MARK)
for beacon in ("BCNSPP", "BCNLAT", "BCNISD", "BCNSAW", "BCNCAR"):
    for shape, symbol in BEACONS.items():
        attr(beacon, "P", "BCNSHP%d" % shape, "SY(%s);" % symbol + NAME_AT_MARK)
# Daymarks by shape and colour.
attr("DAYMAR", "P", "TOPSHP19,COLOUR4", "SY(DAYSQR21)")
attr("DAYMAR", "P", "TOPSHP24,COLOUR3", "SY(DAYTRI21)")
attr("DAYMAR", "P", "TOPSHP25,COLOUR3", "SY(DAYTRI25)")
for shape, symbol in ((19, "DAYSQR01"), (20, "DAYSQR01"), (21, "DAYSQR01"), (12, "DAYSQR01"), (24, "DAYTRI01"),
                      (25, "DAYTRI05")):
    attr("DAYMAR", "P", "TOPSHP%d" % shape, "SY(%s)" % symbol)
# Light floats and vessels: the large drawing for a named one.
attr("LITFLT", "P", "OBJNAM", "SY(LITFLT02);" + NAME_AT_MARK)
attr("LITVES", "P", "OBJNAM", "SY(LITVES02);" + NAME_AT_MARK)
# Landmarks by category, conspicuous ones in black.
LANDMARKS = {1: "CAIRNS", 3: "CHIMNY", 4: "DSHAER", 5: "FLGSTF", 6: "FLASTK", 7: "MSTCON", 9: "MONUMT", 10: "MONUMT",
             12: "MONUMT", 13: "MONUMT", 15: "DOMES0", 16: "RDOSTA", 17: "TOWERS", 18: "WNDMIL", 19: "WIMCON",
             20: "BUIREL"}
PLAIN = {"CAIRNS": "CAIRNS01", "CHIMNY": "CHIMNY01", "DSHAER": "DSHAER01", "FLGSTF": "FLGSTF01",
         "FLASTK": "FLASTK01", "MSTCON": "MSTCON04", "MONUMT": "MONUMT02", "DOMES0": "DOMES001", "RDOSTA": "RDOSTA02",
         "TOWERS": "TOWERS01", "WNDMIL": "WNDMIL02", "WIMCON": "WIMCON01", "BUIREL": "BUIREL04"}
CONSPICUOUS = {"CAIRNS": "CAIRNS11", "CHIMNY": "CHIMNY11", "DSHAER": "DSHAER11", "FLGSTF": "FLGSTF01",
               "FLASTK": "FLASTK11", "MSTCON": "MSTCON14", "MONUMT": "MONUMT12", "DOMES0": "DOMES011",
               "RDOSTA": "RDOSTA02", "TOWERS": "TOWERS12", "WNDMIL": "WNDMIL12", "WIMCON": "WIMCON11",
               "BUIREL": "BUIREL14"}
for category, stem in LANDMARKS.items():
    attr("LNDMRK", "P", "CATLMK%d,CONVIS1" % category, "SY(%s);" % CONSPICUOUS[stem] + NAME_AT_MARK)
attr("LNDMRK", "P", "CATLMK17,FUNCTN33,CONVIS1", "SY(TOWERS12);" + NAME_AT_MARK)
attr("LNDMRK", "P", "CATLMK17,FUNCTN31,CONVIS1", "SY(TOWERS15);" + NAME_AT_MARK)
attr("LNDMRK", "P", "FUNCTN20,CONVIS1", "SY(BUIREL13);" + NAME_AT_MARK)
attr("LNDMRK", "P", "FUNCTN21,CONVIS1", "SY(BUIREL15);" + NAME_AT_MARK)
for category, stem in LANDMARKS.items():
    attr("LNDMRK", "P", "CATLMK%d" % category, "SY(%s);" % PLAIN[stem] + NAME_AT_MARK)
attr("LNDMRK", "P", "FUNCTN20", "SY(BUIREL01)")
attr("LNDMRK", "P", "FUNCTN21", "SY(BUIREL05)")
attr("LNDMRK", "P", "CONVIS1", "SY(POSGEN01);" + NAME_AT_MARK)
attr("BUISGL", "P", "CONVIS1", "SY(BUISGL11);" + NAME_AT_MARK)
attr("BUISGL", "P", "FUNCTN20", "SY(BUIREL01)")
attr("SILTNK", "P", "CATSIL1,CONVIS1", "SY(SILBUI11)")
attr("SILTNK", "P", "CATSIL2,CONVIS1", "SY(TNKCON12)")
attr("SILTNK", "P", "CATSIL4,CONVIS1", "SY(TOWERS15)")
attr("SILTNK", "P", "CATSIL1", "SY(SILBUI01)")
attr("SILTNK", "P", "CATSIL4", "SY(TOWERS03)")
attr("PRDARE", "P", "CATPRA5", "SY(RFNERY01)")
attr("PRDARE", "P", "CATPRA6", "SY(TNKFRM01)")
attr("PRDARE", "P", "CATPRA8", "SY(WNDFRM51)")
attr("PRDARE", "P", "CATPRA9", "SY(TMBYRD01)")
attr("PRDARE", "P", "CATPRA1", "SY(QUARRY01)")
# Restricted, caution and anchorage areas: the restriction's own symbol where one is given.
attr("ACHARE", "P", "CATACH8", "SY(ACHARE02);SY(INFARE51)")
attr("CTNARE", "A", "OBJNAM", "SY(CTNARE51);LS(DASH,1,CHMGD);" + NAME_IN_AREA)
attr("FAIRWY", "A", "ORIENT,TRAFIC4", "SY(FAIRWY52,ORIENT);LS(DASH,1,CHGRD);CS(RESTRN01)")
attr("FAIRWY", "A", "ORIENT", "SY(FAIRWY51,ORIENT);LS(DASH,1,CHGRD);CS(RESTRN01)")
attr("FAIRWY", "A", "OBJNAM", "LS(DASH,1,CHGRD);CS(RESTRN01);" + NAME_IN_AREA)
for traffic in (1, 2, 3):
    attr("DWRTPT", "A", "ORIENT,TRAFIC%d" % traffic, "SY(TSSLPT51,ORIENT);LS(DASH,3,TRFCD);CS(RESTRN01)")
attr("DWRTPT", "A", "ORIENT,TRAFIC4", "SY(DWRUTE51,ORIENT);LS(DASH,3,TRFCD);CS(RESTRN01)")
attr("TSSLPT", "A", "ORIENT", "SY(TSSLPT51,ORIENT);CS(RESTRN01)")
attr("DWRTCL", "L", "TRAFIC4", "LC(DWRTCL05)")
attr("CBLSUB", "L", "CATCBL6", "LS(DASH,1,CHMGD)")
attr("PIPSOL", "L", "PRODCT1", "LC(PIPSOL05)")
attr("PIPSOL", "L", "PRODCT2", "LC(PIPSOL05)")
attr("PIPSOL", "L", "PRODCT3", "LC(PIPSOL05)")
attr("PIPSOL", "L", "PRODCT7", "LC(PIPSOL05)")
attr("CBLOHD", "L", "VERCLR", "LS(DASH,2,CHGRD);TX(VERCLR,3,1,2,'15110',1,1,CHBLK,11)")
attr("PIPOHD", "L", "VERCLR", "LS(SOLD,2,CHGRD);TX(VERCLR,3,1,2,'15110',1,1,CHBLK,11)")
attr("BRIDGE", "L", "VERCLR", "LS(SOLD,4,CHGRD);TX(VERCLR,3,1,2,'15110',1,1,CHBLK,11)")
attr("BRIDGE", "A", "VERCLR", "AC(CHBRN);LS(SOLD,1,CSTLN);TX(VERCLR,3,1,2,'15110',1,1,CHBLK,11)")
for category in (2, 3, 4, 5, 7, 8):
    attr("BRIDGE", "P", "CATBRG%d" % category, "SY(BRIDGE01)")
attr("HRBFAC", "P", "CATHAF1", "SY(ROLROL01)")
attr("HRBFAC", "P", "CATHAF4", "SY(SMCFAC02)")
attr("WRECKS", "P", "CATWRK5", "SY(WRECKS01)")
attr("HULKES", "A", "OBJNAM", "AC(CHBRN);LS(SOLD,1,CSTLN);" + NAME_IN_AREA)
attr("VEGATN", "P", "CATVEG13", "SY(TREPNT05)")
attr("VEGATN", "A", "CATVEG7", "AP(VEGATN03);LS(DOTT,1,LANDF)")
attr("LNDRGN", "A", "CATLND2", "AP(MARSHES1);" + NAME_IN_AREA)
attr("MORFAC", "P", "CATMOR1", "SY(MORFAC03)")
attr("MORFAC", "P", "CATMOR7", "SY(BOYMOR11)")
attr("MORFAC", "P", "CATMOR5", "SY(PILPNT02)")
attr("SMCFAC", "A", "OBJNAM", "LS(DASH,1,CHMGD);SY(SMCFAC02);" + NAME_IN_AREA)
for zone, pattern in ((1, "DQUALA11"), (2, "DQUALA21"), (3, "DQUALB01"), (4, "DQUALC01"), (5, "DQUALD01"),
                      (6, "DQUALU01")):
    attr("M_QUAL", "A", "CATZOC%d" % zone, "AP(%s);LS(DASH,2,CHGRD)" % pattern)

# Seabed: the nature of the surface as the chart's abbreviation.
for value, letters in ((1, "M"), (2, "Cy"), (3, "Si"), (4, "S"), (5, "St"), (6, "G"), (7, "P"), (8, "Cb"), (9, "R"),
                       (11, "Lv"), (14, "Co"), (17, "Sh"), (18, "Bo")):
    attr("SBDARE", "P", "NATSUR%d" % value, "TX('%s',1,2,2,'14108',0,0,CHBLK,25)" % letters)

TABLES = [("A", "PLAIN_BOUNDARIES"), ("S", "SYMBOLIZED_BOUNDARIES"), ("L", "LINES"), ("P", "SIMPLIFIED"),
          ("P", "PAPER_CHART")]
FALLBACK = {"A": ("AP(QUESMRK1);LS(DASH,1,CHMGD)", 5, "S"), "L": ("LC(QUESMRK1)", 5, "O"),
            "P": ("SY(QUESMRK1)", 5, "O")}

catalogue = classes()
unknown = set(C) - set(catalogue)
if unknown:
    sys.exit("not in the catalogue: %s" % sorted(unknown))
missing = [(a, g) for a, gs in catalogue.items() for g in gs if g not in C.get(a, {})]
if missing:
    sys.exit("no class entry for: %s" % missing)

out = ["# Kinds 7, 8, 9 and 13: the main chart library. The identification stands for the published edition",
       "# 4.0 library, which is not shipped; the project's own entries and drawings, written by",
       "# tools/preslib/ed4_entries.py and tools/preslib/ed4_symbols.py. A library file takes its place.",
       "title Official IHO Presentation Library for ECDIS Ed 4 revision 0",
       "dates 20141001", "edition 04.0", "line-end CRLF", "colours colours.txt", "symbols symbols.txt",
       "symbols symbols-ed4.txt",
       "# record | class | geometry | priority | radar | table | conditions | instruction | category | viewing group"]
record = 0
used = {"S": set(), "L": set(), "P": set()}
for key, table in TABLES:
    geometry = "A" if key == "S" else key
    record += 1
    instruction, priority, radar = FALLBACK[geometry]
    out.append("entry %05d|######|%s|%05d|%s|%s||%s|STANDARD|2" % (record, geometry, priority, radar, table,
                                                                    instruction))
    for acronym in sorted(C):
        entries = C[acronym]
        if geometry not in entries:
            continue
        plain = entries.get("S") if key == "S" and "S" in entries else entries[geometry]
        instruction, priority, radar, category, group = plain
        record += 1
        out.append("entry %05d|%s|%s|%05d|%s|%s||%s|%s|%s" % (record, acronym, geometry, priority, radar, table,
                                                               instruction, category, group if group else ""))
        for conditions, special in ATTR.get((acronym, geometry), []):
            if key == "S":
                special = special.replace("LS(DASH,1,CHMGD)", "LC(CTNARE51)")
            record += 1
            out.append("entry %05d|%s|%s|%05d|%s|%s|%s|%s|%s|%s" % (record, acronym, geometry, priority, radar, table,
                                                                     conditions, special, category, group))
for line in out:
    for kind, pattern in (("S", r"SY\((\w+)"), ("L", r"LC\((\w+)"), ("P", r"AP\((\w+)")):
        used[kind].update(re.findall(pattern, line))
# Drawn by the conditional procedures.
used["S"].update("""ACHRES51 ACHRES61 ACHRES71 CTYARE51 CTYARE71 DANGER01 DANGER02 DANGER03 DISMAR03 DISMAR04
    ENTRES51 ENTRES61 ENTRES71 FSHRES51 FSHRES61 FSHRES71 INFARE51 ISODGR01 LIGHTS11 LIGHTS12 LIGHTS13 LIGHTS81
    LIGHTS82 LITDEF11 LOWACC01 NEWOBJ01 OBSTRN01 OBSTRN03 OBSTRN11 RSRDEF51 SOUNDSA1 TMARDEF1 TMARDEF2 UWTROC03
    UWTROC04 WRECKS01 WRECKS04 WRECKS05 dismar13 dismar14 lights21 lights22 lights23 litdef21 NORTHAR1
    SOUNDGB1 SOUNDGC2 SOUNDSB1 SOUNDSC2 ACHARE02 INFORM01 CHDATD01""".split())
used["S"].update("TOPMAR%02d" % n for n in (2, 4, 5, 6, 7, 8, 10, 12, 13, 14, 16, 17, 18, 22, 24, 25, 26, 27, 28, 30,
                                            32, 33, 34, 36, 65, 85, 86, 87, 88, 89))
used["S"].update("%s%02d" % (p, n) for p in ("SOUNDG", "SOUNDS") for n in range(60) if n // 10 in (0, 1, 2, 3, 4, 5))
used["S"].update("SAFCON%02d" % n for n in range(100) if n // 10 in (0, 1, 2, 3, 4, 5, 6, 7, 8, 9))
used["L"].update("ACHRES51 CTYARE51 ENTRES51 FSHRES51 LOWACC21 LOWACC31 LOWACC41 NONHODAT SCLBDY51 NEWOBJ01".split())
used["P"].update("DIAMOND1 DRGARE01 FOULAR01 OVERSC01 PRTSUR01".split())
for kind, label in (("L", "L"), ("P", "P"), ("S", "S")):
    names = sorted(used[kind])
    for i in range(0, len(names), 12):
        out.append("use %s %s" % (label, " ".join(names[i:i + 12])))
print("\n".join(out))

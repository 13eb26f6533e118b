// Writes the national grid references of a few grid points: letters, easting and northing in metres.
#include <GeographicLib/OSGB.hpp>

#include <cstdio>
#include <string>

int main()
{
    const double points[][2] = {{0, 0},         {500000, 100000}, {530000, 180000}, {651000, 313000},
                                {100000, 800000}, {420000, 1150000}, {255000, 665000}, {385000, 801000},
                                {699999, 1299999}, {160000, 30000}};
    for (const auto& p : points)
    {
        std::string reference;
        GeographicLib::OSGB::GridReference(p[0], p[1], 0, reference);
        std::printf("BNG\t%s\t%.0f\t%.0f\n", reference.c_str(), p[0], p[1]);
    }
    return 0;
}

#pragma once
// Lot vehicles of one kind and colour. Fleet setup adds three records per
// group, so a kind and colour may repeat; lookups use the first match.

#include "core/Types.h"

namespace curb {

struct CarStatisticsManager {
  CarStatisticsManager(CarType carType, VisitorType visitorType, int carCount)
      : carType(carType), visitorType(visitorType), carCount(carCount) {}

  CarType carType = CarType::Car;
  VisitorType visitorType = VisitorType::Red;
  int carCount = 0;
};

}  // namespace curb

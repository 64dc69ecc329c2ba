#pragma once
// A passenger as the folders below the run see it: the passenger supply
// colours it and puts it in line, the vehicle carrying it keeps it as its
// rider. VisitorController is one; a pooled passenger is found through
// `GetComponent<Passenger>()`.

#include "core/Types.h"

namespace curb {

class Passenger {
 public:
  // Sat down in its vehicle (`rided`); a full vehicle leaves only when all have.
  virtual bool Rided() const = 0;
  // Recycles the passenger into the pool.
  virtual void Init() = 0;
  virtual VisitorType PassengerColour() const = 0;
  // Gives the passenger its colour and puts it in line.
  virtual void Initialize(VisitorType type) = 0;

 protected:
  ~Passenger() = default;
};

}  // namespace curb

#pragma once
// A passenger as the vehicle carrying it sees it. VisitorController is one;
// a vehicle keeps its riders as these.

namespace curb {

class Passenger {
 public:
  // Sat down in its vehicle (`rided`); a full vehicle leaves only when all have.
  virtual bool Rided() const = 0;
  // Recycles the passenger into the pool.
  virtual void Init() = 0;

 protected:
  ~Passenger() = default;
};

}  // namespace curb

#pragma once

// Raises a flag for the guard's life and lowers it when the guard ends, a
// raise included.
class TBanderaMientras {
 public:
  explicit TBanderaMientras(bool& bandera) : FBandera(bandera) { FBandera = true; }
  ~TBanderaMientras() { FBandera = false; }
  TBanderaMientras(const TBanderaMientras&) = delete;
  TBanderaMientras& operator=(const TBanderaMientras&) = delete;

 private:
  bool& FBandera;
};

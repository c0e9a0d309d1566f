// TArticuloPropio: an article a line or a service owns together with the
// classification objects its holder supplies (objetos_articulo.h); both go with it.
#pragma once

#include <memory>
#include <string>

class TArticulo;
class TObjetosArticulo;

class TArticuloPropio {
 public:
  // A cleared article holding `codigo`, its objects attached.
  explicit TArticuloPropio(const std::string& codigo);
  ~TArticuloPropio();
  TArticuloPropio(const TArticuloPropio&) = delete;
  TArticuloPropio& operator=(const TArticuloPropio&) = delete;

  TArticulo& Articulo() const { return *FArticulo; }

 private:
  std::unique_ptr<TObjetosArticulo> FObjetos;  // before the article: freed after it
  std::unique_ptr<TArticulo> FArticulo;
};

// The extras of point-of-sale articles: a modifier a sale line carries beside its
// article, either another article or a free comment, with a quantity factor and a
// price increment.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

class TArticulo;
class TObjetosArticulo;

// TComentario: the free text of an extra without article.
struct TComentario {
  std::string Texto;
};

struct TDatosExtraArticulo {
  double Factor = 1;        // FACTOREXTRA of a group item, FACTORV on a line
  double IncExtra = 0;      // price increment
  std::int32_t Numero = 1;  // ORDENEXTRA of a group item; position in an article's list
  std::string GrupoExtra;   // the group it was chosen from
};

// TExtraArticulo: one extra, an item of a group or an extra chosen on a line. It
// has an article, a comment or (when built) neither. Its article comes with its
// own classification objects, which the extra owns with it.
class TExtraArticulo {
 public:
  TExtraArticulo();
  ~TExtraArticulo();
  TExtraArticulo(const TExtraArticulo&) = delete;
  TExtraArticulo& operator=(const TExtraArticulo&) = delete;

  TDatosExtraArticulo& Datos() { return FDatos; }
  const TDatosExtraArticulo& Datos() const { return FDatos; }

  // Copies factor, increment, number and group, and replaces its article and
  // comment by copies of the other's (the article copied in full, with new
  // classification objects of its own).
  void Copiar(const TExtraArticulo& origen);
  // The article's name, else the comment's text, else empty.
  std::string GetDescripcion() const;

  TArticulo* GetArticulo() const { return FArticulo.get(); }
  // Replaces the article by a new one with its classification objects attached.
  TArticulo& CrearArticulo();
  TComentario* GetComentario() const { return FComentario.get(); }
  TComentario& CrearComentario(std::string texto);

 private:
  void LiberarArticulo();

  TDatosExtraArticulo FDatos;
  std::unique_ptr<TObjetosArticulo> FObjetos;  // before the article: freed after it
  std::unique_ptr<TArticulo> FArticulo;
  std::unique_ptr<TComentario> FComentario;
};

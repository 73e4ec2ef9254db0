#include "geometry/torsions.h"

#include "geometry/geometry_primitives.h"
#include "store/structure_store.h"

namespace quelvar {

namespace {

// An atom is present when the x of its row is not the marker.
bool present(const Coord& atom) { return atom.x != DEFAULTVALUE; }

}  // namespace

void calcPhiPsiOmega(const BackboneCoords& backbone, const Torsions& torsions, int residueCount)
{
    const Coord* const Hn_Coord = backbone.Hn_Coord;
    const Coord* const N_Coord = backbone.N_Coord;
    const Coord* const Ca_Coord = backbone.Ca_Coord;
    const Coord* const Ha_Coord = backbone.Ha_Coord;
    const Coord* const Co_Coord = backbone.Co_Coord;
    float* const phi = torsions.Phi;
    float* const psi = torsions.Psi;
    float* const Ome = torsions.Ome;
    float* const Theta = torsions.Theta;
    const int n = residueCount;
    for (int i = 1; i <= n; ++i) {
        phi[i] = DEFAULTVALUE;
        psi[i] = DEFAULTVALUE;
        Theta[i] = DEFAULTVALUE;
        Ome[i] = DEFAULTVALUE;
    }

    for (int i = 2; i <= n; ++i) {
        if (present(Co_Coord[i - 1]) && present(N_Coord[i]) && present(Ca_Coord[i]) && present(Co_Coord[i]))
            phi[i] = calcDihead(Co_Coord[i - 1], N_Coord[i], Ca_Coord[i], Co_Coord[i]);
        if (present(Ca_Coord[i - 1]) && present(Co_Coord[i - 1]) && present(N_Coord[i]) && present(Ca_Coord[i]))
            Ome[i - 1] = calcDihead(Ca_Coord[i - 1], Co_Coord[i - 1], N_Coord[i], Ca_Coord[i]);
        if (present(Hn_Coord[i]) && present(N_Coord[i]) && present(Ca_Coord[i]) && present(Ha_Coord[i]))
            Theta[i] = calcDihead(Hn_Coord[i], N_Coord[i], Ca_Coord[i], Ha_Coord[i]);
    }

    for (int i = 1; i <= n - 1; ++i) {
        if (present(N_Coord[i]) && present(Ca_Coord[i]) && present(Co_Coord[i]) && present(N_Coord[i + 1]))
            psi[i] = calcDihead(N_Coord[i], Ca_Coord[i], Co_Coord[i], N_Coord[i + 1]);
    }
}

}  // namespace quelvar

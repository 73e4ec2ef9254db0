#include "frames/prepared_structure.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <exception>
#include <stdexcept>
#include <system_error>
#include <thread>

#include "driver/structure_store.h"
#include "frames/lane_sums.h"
#include "frames/run_failure.h"
#include "geometry/torsions.h"
#include "pdb/atom_names.h"
#include "pdb/backbone_atoms.h"
#include "pdb/pdb_input.h"
#include "pdb/read_pdb.h"
#include "prediction/couplings.h"
#include "prediction/order_parameters.h"
#include "prediction/random_coil.h"
#include "support/nr_arrays.h"
#include "support/thread_count.h"

namespace quelvar::frames {

std::mutex& store_mutex()
{
    static std::mutex mutex;
    return mutex;
}

// Every table of the store that a frame writes, owned. Allocated with the
// store's own allocators, in the order of the run, so that a failure
// reports what the program reports.
struct PreparedStructure::Workspace {
    int atoms = 0;
    int residues = 0;
    PdbAtom* pdb = nullptr;
    Coord* hn = nullptr;
    Coord* n = nullptr;
    Coord* ca = nullptr;
    Coord* ha = nullptr;
    Coord* co = nullptr;
    float* phi = nullptr;
    float* psi = nullptr;
    float* theta = nullptr;
    float* ome = nullptr;
    float* jcFree = nullptr;
    float* s2 = nullptr;
    float** jc = nullptr;
    // The atoms readCoord can take (backbone names, residue numbers with a
    // row), in ascending serial order, as an atom table of their own
    // (entries 1..backboneSerial.size()), and the serial of each.
    std::vector<PdbAtom> backbone;
    std::vector<int> backboneSerial;
    // The contact sums of the lanes (rows 1..residues) and their arrays.
    std::vector<float> hnSum, oSum;
    LaneContactSums::Scratch scratch;

    Workspace() = default;
    Workspace(const Workspace&) = delete;
    Workspace& operator=(const Workspace&) = delete;

    // The tables for atoms and residues, in the run's order. residueName
    // (with its character block) is allocated where the run allocates it
    // when asked for.
    void allocate(int atomCount, int residueCount, char*** residueName = nullptr, char** residueNameBlock = nullptr)
    {
        atoms = atomCount;
        residues = residueCount;
        phi = vector(1, residues);
        psi = vector(1, residues);
        theta = vector(1, residues);
        ome = vector(1, residues);
        jc = matrix(1, residues, 1, 5);
        Matrix_Initialisierung(jc, 1, residues, 1, 5, DEFAULTVALUE);
        pdb = allocation_structure(1, atoms);
        if (residueName != nullptr) {
            *residueName = char2D(1, residues, 1, 4);
            *residueNameBlock = (*residueName)[1];
        }
        hn = allocation_Coord(1, residues);
        n = allocation_Coord(1, residues);
        ca = allocation_Coord(1, residues);
        ha = allocation_Coord(1, residues);
        co = allocation_Coord(1, residues);
        jcFree = vector(1, residues);
        s2 = vector(1, residues);
        hnSum.resize(static_cast<std::size_t>(residues) + 1);
        oSum.resize(static_cast<std::size_t>(residues) + 1);
    }

    // A second workspace for the same structure: what the reading filled
    // (the atom table, the base values, the coupling matrix with its
    // markers) is copied; everything else a frame computes anew.
    void copy_from(const Workspace& other)
    {
        allocate(other.atoms, other.residues);
        const auto atomBytes = static_cast<std::size_t>(atoms) * sizeof(PdbAtom);
        const auto rowBytes = static_cast<std::size_t>(residues) * sizeof(float);
        std::memcpy(pdb + 1, other.pdb + 1, atomBytes);
        std::memcpy(jcFree + 1, other.jcFree + 1, rowBytes);
        std::memcpy(&jc[1][1], &other.jc[1][1], 5 * rowBytes);  // rows are contiguous
        backbone = other.backbone;
        backboneSerial = other.backboneSerial;
    }

    // readCoord reads an atom only when it has one of the five backbone
    // names and a residue number with a row, and takes the atoms in table
    // order, a later one replacing an earlier; given only those atoms, in
    // the same order, it fills the same rows with the same coordinates.
    void select_backbone()
    {
        backbone.assign(1, PdbAtom{});
        backboneSerial.clear();
        for (int a = 1; a <= atoms; ++a) {
            const PdbAtom& atom = pdb[a];
            if (atom.resNum < 1 || atom.resNum > residues) continue;
            if (atom_names::is_amide_hydrogen(atom) || atom_names::is_named(atom, atom_names::kNitrogen) ||
                atom_names::is_named(atom, atom_names::kAlphaCarbon) || atom_names::is_alpha_hydrogen(atom) ||
                atom_names::is_named(atom, atom_names::kCarbonylCarbon)) {
                backbone.push_back(atom);
                backboneSerial.push_back(a);
            }
        }
    }

    ~Workspace()
    {
        free_vector(s2, 1, residues);
        free_vector(jcFree, 1, residues);
        free_Coord(co, 1, residues);
        free_Coord(ha, 1, residues);
        free_Coord(ca, 1, residues);
        free_Coord(n, 1, residues);
        free_Coord(hn, 1, residues);
        free_structure(pdb, 1, atoms);
        free_matrix(jc, 1, residues, 1, 5);
        free_vector(ome, 1, residues);
        free_vector(theta, 1, residues);
        free_vector(psi, 1, residues);
        free_vector(phi, 1, residues);
    }
};

namespace {

// Up to this many pairings per frame (a protein of some 400 residues
// alone) the lanes are faster than the program's fast sums on this
// project's machine; beyond, the fast sums pass over more and more of them.
constexpr double kLanePairingsLimit = 1.5e6;

// Points the store's globals at one workspace (and the residue names) for
// the stages that find their tables by name; puts back what was there.
// Held only under store_mutex().
class StoreBinding {
public:
    StoreBinding(const PreparedStructure::Workspace& w, char** residueName)
        : serials_(maxSerialNum),
          residues_(maxResNum),
          pdb_(pdb),
          residueName_(ResidueName),
          hn_(Hn_Coord),
          n_(N_Coord),
          ca_(Ca_Coord),
          ha_(Ha_Coord),
          co_(Co_Coord),
          phi_(Phi),
          psi_(Psi),
          ome_(Ome),
          theta_(Theta),
          jcFree_(JcCaCbFree),
          jc_(JCcalcMatrix),
          s2_(S2)
    {
        maxSerialNum = w.atoms;
        maxResNum = w.residues;
        pdb = w.pdb;
        ResidueName = residueName;
        Hn_Coord = w.hn;
        N_Coord = w.n;
        Ca_Coord = w.ca;
        Ha_Coord = w.ha;
        Co_Coord = w.co;
        Phi = w.phi;
        Psi = w.psi;
        Ome = w.ome;
        Theta = w.theta;
        JcCaCbFree = w.jcFree;
        JCcalcMatrix = w.jc;
        S2 = w.s2;
    }
    StoreBinding(const StoreBinding&) = delete;
    StoreBinding& operator=(const StoreBinding&) = delete;

    ~StoreBinding()
    {
        maxSerialNum = serials_;
        maxResNum = residues_;
        pdb = pdb_;
        ResidueName = residueName_;
        Hn_Coord = hn_;
        N_Coord = n_;
        Ca_Coord = ca_;
        Ha_Coord = ha_;
        Co_Coord = co_;
        Phi = phi_;
        Psi = psi_;
        Ome = ome_;
        Theta = theta_;
        JcCaCbFree = jcFree_;
        JCcalcMatrix = jc_;
        S2 = s2_;
    }

private:
    int serials_, residues_;
    PdbAtom* pdb_;
    char** residueName_;
    Coord *hn_, *n_, *ca_, *ha_, *co_;
    float *phi_, *psi_, *ome_, *theta_, *jcFree_;
    float** jc_;
    float* s2_;
};

// Takes a text served to the passes (or kept from a pipe) away again.
class ServedText {
public:
    explicit ServedText(const std::string& name) : name_(name) {}
    ~ServedText() { withdraw_text(name_.c_str()); }
    ServedText(const ServedText&) = delete;
    ServedText& operator=(const ServedText&) = delete;

private:
    const std::string& name_;
};

// The arrays of out advanced to frame f.
FrameValues frame_rows(const FrameValues& out, std::size_t f, int residues)
{
    const std::size_t rows = f * static_cast<std::size_t>(residues);
    return {out.phi + rows,   out.psi + rows,           out.omega + rows,
            out.theta + rows, out.couplings + 5 * rows, out.s2 + rows};
}

}  // namespace

PreparedStructure::PreparedStructure() = default;

PreparedStructure::~PreparedStructure()
{
    if (residueName_ != nullptr) {
        residueName_[1] = residueNameBlock_;
        free_char2D(residueName_, 1, residue_count(), 1, 4);
    }
}

std::unique_ptr<PreparedStructure> PreparedStructure::read_passes(const std::string& name)
{
    const char* path = name.c_str();
    const int atoms = read_maxSerialNum(path);
    const int residues = read_maxResNum(path);
    require_usable_structure(path, atoms, residues);

    std::unique_ptr<PreparedStructure> structure(new PreparedStructure);
    structure->workspaces_.push_back(std::make_unique<Workspace>());
    Workspace& w = *structure->workspaces_.front();
    w.allocate(atoms, residues, &structure->residueName_, &structure->residueNameBlock_);

    const StoreBinding binding(w, structure->residueName_);
    readpdb(path, w.pdb);
    calcJcCaCbFree(residues, w.jcFree);
    w.select_backbone();
    // Small structures take the contact sums of the lanes (lane_sums.h),
    // where the program's fast sums can pass over few pairings.
    auto lanes = std::make_unique<LaneContactSums>(w.pdb, atoms, residues);
    if (lanes->pairings() <= kLanePairingsLimit) structure->lanes_ = std::move(lanes);
    return structure;
}

std::unique_ptr<PreparedStructure> PreparedStructure::read_file(const std::string& path)
{
    const CaptureMessages capture;
    const std::lock_guard<std::mutex> lock(store_mutex());
    const ServedText kept(path);  // a pipe's text, kept for the passes, goes with them
    return read_passes(path);
}

std::unique_ptr<PreparedStructure> PreparedStructure::read_records(std::string text, const std::string& name,
                                                                   std::vector<CoordinateSource> sources,
                                                                   std::size_t inputAtoms)
{
    const CaptureMessages capture;
    std::unique_ptr<PreparedStructure> structure;
    {
        const std::lock_guard<std::mutex> lock(store_mutex());
        serve_text(name.c_str(), std::move(text));
        const ServedText served(name);
        structure = read_passes(name);
    }
    for (const CoordinateSource& source : sources)
        if (source.serial < 1 || source.serial > structure->atom_count() || source.input >= inputAtoms)
            throw std::invalid_argument("a coordinate source outside the atom table or the frame");
    structure->sources_ = std::move(sources);
    structure->inputAtoms_ = inputAtoms;
    return structure;
}

int PreparedStructure::atom_count() const { return workspaces_.front()->atoms; }

int PreparedStructure::residue_count() const { return workspaces_.front()->residues; }

std::string PreparedStructure::residue_name(int r) const { return residueName_[r]; }

char* const* PreparedStructure::residue_name_rows() const { return residueName_; }

const PdbAtom* PreparedStructure::atom_table() const { return workspaces_.front()->pdb; }

bool PreparedStructure::lane_sums(Workspace& w) const
{
    std::fill(w.hnSum.begin(), w.hnSum.end(), 0.0f);
    std::fill(w.oSum.begin(), w.oSum.end(), 0.0f);
    if (!lanes_->compute(w.pdb, w.hnSum.data(), w.oSum.data(), w.scratch)) return false;
    order_parameters_from_sums(w.pdb, w.atoms, w.residues, w.hnSum.data(), w.oSum.data(), w.s2);
    return true;
}

PreparedStructure::Workspace& PreparedStructure::workspace(std::size_t index)
{
    while (workspaces_.size() <= index) {
        auto copy = std::make_unique<Workspace>();
        copy->copy_from(*workspaces_.front());
        workspaces_.push_back(std::move(copy));
    }
    return *workspaces_[index];
}

void PreparedStructure::compute_in(Workspace& w, const float* xyz, const FrameValues& out, int threads,
                                   ContactSumsMethod sums)
{
    if (xyz != nullptr) {
        for (const CoordinateSource& source : sources_) {
            const float* point = xyz + 3 * source.input;
            w.pdb[source.serial].coord = Coord{point[0], point[1], point[2]};
        }
    }
    for (std::size_t i = 0; i < w.backboneSerial.size(); ++i)
        w.backbone[i + 1].coord = w.pdb[w.backboneSerial[i]].coord;
    {
        const std::lock_guard<std::mutex> lock(store_mutex());
        const StoreBinding binding(w, residueName_);
        readCoord(w.backbone.data(), w.residues, static_cast<int>(w.backboneSerial.size()));
        calcPhiPsiOmega(w.phi, w.psi, w.residues);
        predict_couplings(w.residues);
    }
    if (!(sums == ContactSumsMethod::Fast && lanes_ != nullptr && lane_sums(w))) {
        compute_S2(w.pdb, w.s2, w.atoms, w.residues, {sums, threads, nullptr});
    }

    for (int r = 1; r <= w.residues; ++r) {
        const std::size_t i = static_cast<std::size_t>(r - 1);
        out.phi[i] = w.phi[r];
        out.psi[i] = w.psi[r];
        out.omega[i] = w.ome[r];
        out.theta[i] = w.theta[r];
        for (int k = 1; k <= 5; ++k) out.couplings[5 * i + static_cast<std::size_t>(k - 1)] = w.jc[r][k];
        out.s2[i] = w.s2[r];
    }
}

void PreparedStructure::compute(const float* xyz, const FrameValues& out, int threads, ContactSumsMethod sums)
{
    const std::lock_guard<std::mutex> lock(mutex_);
    const CaptureMessages capture;
    compute_in(*workspaces_.front(), xyz, out, threads, sums);
}

void PreparedStructure::compute_frames(const float* xyz, std::size_t frameCount, const FrameValues& out, int threads,
                                       ContactSumsMethod sums)
{
    if (frameCount == 0) return;
    const std::lock_guard<std::mutex> lock(mutex_);
    const CaptureMessages capture;
    const int wanted = threads > 0 ? threads : default_thread_count();
    const std::size_t workers = std::min<std::size_t>(static_cast<std::size_t>(wanted), frameCount);
    const std::size_t frameSize = 3 * inputAtoms_;
    const int residues = residue_count();
    if (workers <= 1) {
        for (std::size_t f = 0; f < frameCount; ++f)
            compute_in(*workspaces_.front(), xyz + f * frameSize, frame_rows(out, f, residues), wanted, sums);
        return;
    }

    // Frames side by side, each worker in its own workspace, the contact
    // sums of a frame on the threads left over. A frame's values depend on
    // its coordinates alone, so which worker takes it does not matter.
    for (std::size_t w = 1; w < workers; ++w) workspace(w);
    const int sumThreads = std::max(1, wanted / static_cast<int>(workers));
    std::atomic<std::size_t> next{0};
    std::exception_ptr failure;
    std::mutex failureMutex;
    auto work = [&](std::size_t w) {
        const CaptureMessages workerCapture;
        try {
            for (std::size_t f = next++; f < frameCount; f = next++)
                compute_in(*workspaces_[w], xyz + f * frameSize, frame_rows(out, f, residues), sumThreads, sums);
        } catch (...) {
            const std::lock_guard<std::mutex> failureLock(failureMutex);
            if (!failure) failure = std::current_exception();
            next = frameCount;
        }
    };
    std::vector<std::thread> helpers;
    for (std::size_t w = 1; w < workers; ++w) {
        try {
            helpers.emplace_back(work, w);
        } catch (const std::system_error&) {
            break;  // fewer workers; the frames get done all the same
        }
    }
    work(0);
    for (std::thread& helper : helpers) helper.join();
    if (failure) std::rethrow_exception(failure);
}

}  // namespace quelvar::frames

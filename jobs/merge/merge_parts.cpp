/*
 * Builds the parts that each pair of a merge run joins, in two ways. In the serial path,
 * buildFirstPart and secondPart make one part at a time and cache it in members, scaling second
 * parts to the current first part's size; useTargetSize drops the scaled ones whenever that size
 * changes. In the prepared path, prepareAll encodes every needed source side by side through
 * spread, then builds the first parts and fits each second part to every first-part size, keeping
 * them in m_firstParts and m_fittedSecond. releasePieces counts down each part's uses and deletes
 * its work files once no pair needs them. A dry run leaves files alone.
 */
#include "jobs/merge/merge_job.h"

#include "tool/path_helpers.h"

#include <QMutexLocker>

#include <vector>

namespace yz {

namespace {

void removeFiles(const QStringList &paths) {
    for (const QString &path : paths)
        removeFile(path);
}

// A fitted second part's key: its index (-1 for the joined list) and the size it was made for.
QString fittedKey(int j, QSize size) {
    // Example: j = 2 at 1280x720 gives "2:1280x720", and the joined list gives "-1:1280x720". The
    // colon lets releasePieces match "1:" without also matching "11:" or "-1:".
    return QStringLiteral("%1:%2x%3").arg(j).arg(size.width()).arg(size.height());
}

} // namespace

void MergeJob::buildFirstPart(int i) {
    // The previous first part is no longer needed.
    if (m_first.made && !m_options.dryRun)
        removeFile(m_first.path);
    // The index is set before normalising, so a failed part still counts as built for i and is not
    // tried again by the next pair with the same i.
    m_firstIndex = i;
    m_first = Piece();
    const QStringList &sources = m_options.firstSources;

    if (!m_options.joinFirst) {
        m_first = normalise(sources.at(i), m_firstFacts.at(i), m_firstWork, i + 1);
        return;
    }

    // All first parts in one: the first one's size is the target, every further one is
    // scaled to it (whatever its own size), and the pieces are joined by stream copy.
    QStringList parts;
    QStringList workFiles;
    QSize target;
    for (int m = 1; m <= sources.size(); ++m) {
        // Sources are numbered from 1 in the work folder, so scale(m_firstWork, m, target) finds
        // the piece that normalise wrote under the same m.
        const Piece piece = normalise(sources.at(m - 1), m_firstFacts.at(m - 1), m_firstWork, m);
        if (!piece.made) {
            // The first failure stands for the whole joined list, and no join is tried after it.
            m_first.failure = piece.failure;
            m_first.reason = piece.reason;
            break;
        }
        workFiles.append(piece.path);
        if (m == 1) {
            target = piece.size;
            parts.append(piece.path);
            continue;
        }
        const Piece scaled = scale(m_firstWork, m, target);
        if (!scaled.made) {
            m_first.failure = scaled.failure;
            m_first.reason = scaled.reason;
            break;
        }
        if (!m_options.dryRun)
            removeFile(piece.path); // only the scaled piece is joined
        workFiles.append(scaled.path);
        parts.append(scaled.path);
    }
    // The check reads failure, not made: a break always copies a non-empty failure here, so an
    // empty failure means every piece was made.
    if (m_first.failure.isEmpty()) {
        m_first = joinList(m_firstWork, parts);
        m_first.size = target;
    }
    // Both normalised and scaled files go: the joined output is the only file this list leaves
    // behind.
    if (!m_options.dryRun)
        removeFiles(workFiles);
}

void MergeJob::useTargetSize(QSize size) {
    // Scaled second parts belong to one target size. A new size, such as the (-1, -1) that
    // forgetSerialPieces passes, discards them and the joined second list made at the old size.
    if (size == m_scaledSize)
        return;
    if (!m_options.dryRun) {
        for (const Piece &piece : std::as_const(m_secondScaled))
            removeFile(piece.path);
        if (m_joinedSecond.made)
            removeFile(m_joinedSecond.path);
    }
    m_secondScaled.clear();
    m_joinedSecond = Piece();
    m_scaledSize = size;
}

MergeJob::Piece MergeJob::normalisedSecond(int j) {
    Piece &piece = m_secondPieces[j];
    // A part that failed keeps its failure and is not encoded again for later pairs.
    if (!piece.made && piece.failure.isEmpty())
        piece = normalise(m_options.secondSources.at(j), m_secondFacts.at(j), m_secondWork, j + 1);
    return piece;
}

MergeJob::Piece MergeJob::secondPart(int j) {
    const QSize target = m_first.size;
    useTargetSize(target);

    // One second part: scaled when its size differs from the target size.
    const auto fitted = [this, target](int index) -> Piece {
        const Piece normalised = normalisedSecond(index);
        if (!normalised.made || normalised.size == target)
            return normalised;
        // A failed scale is not cached, so a later pair with the same target tries it again.
        auto found = m_secondScaled.constFind(index);
        if (found != m_secondScaled.constEnd())
            return *found;
        const Piece scaled = scale(m_secondWork, index + 1, target);
        if (scaled.made)
            m_secondScaled.insert(index, scaled);
        return scaled;
    };

    if (!m_options.joinSecond)
        return fitted(j);

    if (m_joinedSecond.made)
        return m_joinedSecond;
    // A joined second list made at this size for the prepared pairs serves the pairs added later.
    if (m_fittedSecond.value(fittedKey(-1, target)).made) {
        // take() moves the prepared piece out of the map, so its file now belongs to
        // m_joinedSecond and no other lookup hands it out.
        m_joinedSecond = m_fittedSecond.take(fittedKey(-1, target));
        return m_joinedSecond;
    }
    QStringList parts;
    for (int m = 0; m < m_options.secondSources.size(); ++m) {
        const Piece piece = fitted(m);
        // The first second part that fails is returned as it is, so the pair reports that source's
        // failure and nothing is joined.
        if (!piece.made)
            return piece;
        parts.append(piece.path);
    }
    m_joinedSecond = joinList(m_secondWork, parts);
    // The scaled pieces served this join only.
    if (!m_options.dryRun) {
        // The normalised pieces stay in m_secondPieces because a later size change may need to
        // scale them again. Only the size-specific copies go.
        for (const Piece &piece : std::as_const(m_secondScaled))
            removeFile(piece.path);
    }
    m_secondScaled.clear();
    return m_joinedSecond;
}

void MergeJob::prepareAll() {
    m_prepared = true;
    // planTargets runs first so every pair has its target before any copy or encode starts.
    Needed needed = planTargets();
    // Pairs whose parts are alike are joined as they are first; only the others need pieces.
    if (m_options.copyWhenPossible && prepareCopies())
        needed = neededBeyondCopies();
    // No first part is needed when every wanted pair was made by copying, or none remains, so
    // nothing is encoded.
    if (needed.first.isEmpty())
        return;
    std::vector<Piece> firstPieces(m_options.firstSources.size());
    std::vector<Piece> secondPieces(m_options.secondSources.size());
    // A false result means the run was stopped part way, so no part is built from the pieces that
    // did finish.
    if (!encodeSources(needed, firstPieces, secondPieces))
        return; // stopped: no pair starts
    if (!prepareFirstParts(needed.first, firstPieces))
        return;
    prepareSecondParts(needed.second, secondPieces);
}

bool MergeJob::encodeSources(const Needed &needed, std::vector<Piece> &firstPieces,
                             std::vector<Piece> &secondPieces) {
    const MergeOptions &o = m_options;
    // Every source a pair needs is encoded once, side by side: a joined list needs all of its.
    struct Encode {
        bool first;
        int k;
    };
    QList<Encode> encodes;
    // Example: a joined first list of 3 sources and needed.second = {0, 2} gives 5 encodes, the
    // first list taking all of its sources.
    const auto addEncodes = [&encodes](bool first, bool joined, qsizetype all, const QList<int> &wanted) {
        if (joined) {
            for (int k = 0; k < all; ++k)
                encodes.append({first, k});
        } else {
            for (const int k : wanted)
                encodes.append({first, k});
        }
    };
    addEncodes(true, o.joinFirst, o.firstSources.size(), needed.first);
    addEncodes(false, o.joinSecond, o.secondSources.size(), needed.second);
    // Each task writes only its own slot of the vectors, so the parallel encodes share no element.
    const int encoded = spread(int(encodes.size()), [&](int e) {
        const Encode &encode = encodes.at(e);
        if (encode.first)
            firstPieces[encode.k] =
                normalise(o.firstSources.at(encode.k), m_firstFacts.at(encode.k), m_firstWork, encode.k + 1);
        else
            secondPieces[encode.k] = normalise(o.secondSources.at(encode.k), m_secondFacts.at(encode.k),
                                               m_secondWork, encode.k + 1);
    });
    // spread is compared with the whole count: fewer finished tasks means a stop, while a failed
    // encode still counts as finished and carries its failure in its piece.
    return encoded == encodes.size();
}

bool MergeJob::prepareFirstParts(const QList<int> &firstNeeded, const std::vector<Piece> &firstPieces) {
    const MergeOptions &o = m_options;
    // The first parts: each source's piece, or the list joined at its first piece's size.
    if (!o.joinFirst) {
        for (const int i : std::as_const(firstNeeded))
            m_firstParts.insert(i, firstPieces[i]);
    } else {
        Piece joined;
        // The front piece's size is the target even when it failed; the failure search below then
        // reports that piece.
        const QSize target = firstPieces.front().size;
        for (const Piece &piece : firstPieces) {
            if (!piece.made) {
                joined = piece;
                break;
            }
        }
        std::vector<Piece> scaled(firstPieces.size());
        if (joined.failure.isEmpty()) {
            const int count = int(firstPieces.size()) - 1;
            if (spread(count, [&](int k) {
                    // Index k + 1 holds source number k + 2, so each scaled file takes the same
                    // 1-based number its source's piece has. The front piece is never scaled.
                    scaled[k + 1] = scaleInto(firstPieces[k + 1], target, scaledPath(m_firstWork, k + 2));
                }) < count)
                return false;
            QStringList parts{firstPieces.front().path};
            for (std::size_t k = 1; k < scaled.size() && joined.failure.isEmpty(); ++k) {
                if (scaled[k].made)
                    parts.append(scaled[k].path);
                else
                    joined = scaled[k];
            }
            if (joined.failure.isEmpty()) {
                joined = joinList(m_firstWork, parts);
                joined.size = target;
            }
        }
        // Every encoded and scaled file of the list is removed; only the joined output remains, at
        // key 0.
        for (std::size_t k = 0; k < firstPieces.size(); ++k)
            removeFiles({firstPieces[k].path, scaled[k].path});
        m_firstParts.insert(0, joined);
    }
    return true;
}

void MergeJob::prepareSecondParts(const QList<int> &secondNeeded, const std::vector<Piece> &secondPieces) {
    const MergeOptions &o = m_options;
    // The second parts at every size a first part has: scaled where the sizes differ.
    QList<QSize> sizes;
    // Only distinct sizes are kept, so two first parts of one size share each fitted second part.
    for (const Piece &first : std::as_const(m_firstParts)) {
        if (first.made && !sizes.contains(first.size))
            sizes.append(first.size);
    }
    const QList<int> seconds = [&] {
        QList<int> all;
        for (int k = 0; k < o.secondSources.size(); ++k)
            all.append(k);
        return o.joinSecond ? all : secondNeeded;
    }();
    struct Fit {
        int j;
        QSize size;
    };
    QList<Fit> fits;
    for (const QSize size : std::as_const(sizes)) {
        for (const int j : seconds) {
            const Piece &piece = secondPieces[j];
            // A piece already at the size, or a failed one, is stored under that size as it is, so
            // a failure reaches the pair. Example: a 1280x720 second part with first parts of
            // 1920x1080 and 1280x720 is stored as itself under "0:1280x720" and scaled into
            // "1a-1920x1080.mkv".
            if (piece.made && piece.size != size)
                fits.append({j, size});
            else
                m_fittedSecond.insert(fittedKey(j, size), piece);
        }
    }
    std::vector<Piece> fitted(fits.size());
    const int count = int(fits.size());
    if (spread(count, [&](int f) {
            const Fit &fit = fits.at(f);
            const QString name =
                QStringLiteral("%1a-%2x%3.mkv").arg(fit.j + 1).arg(fit.size.width()).arg(fit.size.height());
            fitted[f] = scaleInto(secondPieces[fit.j], fit.size, m_secondWork + name);
        }) < count)
        return;
    for (int f = 0; f < count; ++f)
        m_fittedSecond.insert(fittedKey(fits.at(f).j, fits.at(f).size), fitted[f]);
    // Without a joined list, the fitted and unscaled pieces stay on disk until releasePieces finds
    // their last pair.
    if (!o.joinSecond)
        return;

    // The joined second list at each size; the pieces served the joins only.
    for (const QSize size : std::as_const(sizes)) {
        QStringList parts;
        Piece joined;
        for (const int j : seconds) {
            const Piece piece = m_fittedSecond.value(fittedKey(j, size));
            if (!piece.made) {
                joined = piece;
                break;
            }
            parts.append(piece.path);
        }
        if (joined.failure.isEmpty()) {
            const QString tag = QStringLiteral("%1x%2").arg(size.width()).arg(size.height());
            // List and output names carry the size, so joins made at different sizes do not
            // overwrite each other's files.
            const QString list = m_secondWork + QStringLiteral("filelist-") + tag + QStringLiteral(".txt");
            const QString output = m_secondWork + QStringLiteral("output-") + tag + QStringLiteral(".mkv");
            joined = joinInto(list, output, joinFilesLine(shortForm(list), shortForm(output)), parts);
            joined.size = size;
        }
        m_fittedSecond.insert(fittedKey(-1, size), joined);
    }
    // After the joins only the "-1:" entries are read, so the scaled copies and the unscaled
    // pieces can go even though their entries remain.
    for (const Fit &fit : std::as_const(fits))
        removeFile(m_fittedSecond.value(fittedKey(fit.j, fit.size)).path);
    for (const Piece &piece : secondPieces)
        removeFile(piece.path);
}

MergeJob::Piece MergeJob::preparedSecond(int j, QSize size) const {
    // A joined second list is looked up under -1, whatever j the pair has.
    return m_fittedSecond.value(fittedKey(m_options.joinSecond ? -1 : j, size));
}

void MergeJob::releasePieces(int i, int j) {
    QStringList unused;
    {
        QMutexLocker locker(&m_usesMutex);
        // Joined lists serve every pair and are not freed here; forgetSerialPieces removes them
        // when the run ends.
        if (--m_firstUses[i] == 0 && !m_options.joinFirst)
            unused.append(m_firstParts.value(i).path);
        if (--m_secondUses[j] == 0 && !m_options.joinSecond) {
            for (auto it = m_fittedSecond.constBegin(); it != m_fittedSecond.constEnd(); ++it) {
                // This matches every size's entry for j. A same-size entry carries the unscaled
                // piece's path, so the original encode is freed too.
                if (it.key().startsWith(QString::number(j) + u':'))
                    unused.append(it.value().path);
            }
        }
    }
    // Files are deleted after the lock is released, so other workers are not held up by the
    // removals. Empty paths come from failed pieces.
    for (const QString &path : std::as_const(unused)) {
        if (!path.isEmpty())
            removeFile(path);
    }
}

} // namespace yz

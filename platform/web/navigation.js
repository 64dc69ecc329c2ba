// The browser's navigation: Recast, Detour and DetourCrowd from npm's
// @recast-navigation (its own wasm module, loaded by the page into
// Module.curbsideNav once the game runs; the level scene waits for it).
// platform/web/WebNavigation.cpp calls these by surface id and crowd slot;
// vectors are float[3] in our heap.
mergeInto(LibraryManager.library, {
  $curbNav: {
    surfaces: {},
    next: 1,
    R: function () { return Module.curbsideNav.raw; },
    v3: function (ptr) { var i = ptr >> 2; return [HEAPF32[i], HEAPF32[i + 1], HEAPF32[i + 2]]; },
    put3: function (ptr, v) { var i = ptr >> 2; HEAPF32[i] = v[0]; HEAPF32[i + 1] = v[1]; HEAPF32[i + 2] = v[2]; },
    failed: function (status) { return (status & 0x80000000) !== 0; },
    scratch: null,
    tmp: function () {
      var R = curbNav.R();
      if (!curbNav.scratch) {
        curbNav.scratch = {
          ref: new R.UnsignedIntRef(), point: new R.Vec3(), over: new R.BoolRef(), count: new R.IntRef(),
          path: new R.UnsignedIntArray(), corners: new R.FloatArray(), flags: new R.UnsignedCharArray(),
          refs: new R.UnsignedIntArray(), visited: new R.UnsignedIntArray(),
        };
        curbNav.scratch.path.resize(256);
        curbNav.scratch.corners.resize(256 * 3);
        curbNav.scratch.flags.resize(256);
        curbNav.scratch.refs.resize(256);
        curbNav.scratch.visited.resize(16);
      }
      return curbNav.scratch;
    },
    nearest: function (s, p, ext) {
      var t = curbNav.tmp();
      var status = s.query.findNearestPoly(p, ext, s.filter, t.ref, t.point, t.over);
      if (curbNav.failed(status) || !t.ref.value) return null;
      return { ref: t.ref.value >>> 0, point: [t.point.x, t.point.y, t.point.z] };
    },
    // Corners of the straight path; null when an end is off the mesh.
    straight: function (s, from, to, ext) {
      var a = curbNav.nearest(s, from, ext), b = curbNav.nearest(s, to, ext);
      if (!a || !b) return null;
      var t = curbNav.tmp();
      var status = s.query.findPath(a.ref, b.ref, a.point, b.point, s.filter, t.path, 256);
      if (curbNav.failed(status) || t.path.size === 0) return { corners: [], complete: false, start: a, end: b };
      // The path may stop short of the end (partial): the corners go as far as it does.
      var lastPoly = t.path.get(t.path.size - 1) >>> 0;
      var complete = lastPoly === b.ref, end = b.point;
      if (!complete && !curbNav.failed(s.query.closestPointOnPoly(lastPoly, b.point, t.point, t.over)))
        end = [t.point.x, t.point.y, t.point.z];
      status = s.query.findStraightPath(a.point, end, t.path, t.corners, t.flags, t.refs, t.count, 256, 0);
      var corners = [];
      if (!curbNav.failed(status))
        for (var i = 0; i < t.count.value; i++) corners.push([t.corners.get(i * 3), t.corners.get(i * 3 + 1), t.corners.get(i * 3 + 2)]);
      return { corners: corners, complete: complete, start: a, end: b };
    },
  },

  curbside_nav_build__deps: ['$curbNav'],
  curbside_nav_build: function (verts, nverts, tris, ntris, settings, error, errorSize) {
    var nav = Module.curbsideNav;
    if (!nav) { stringToUTF8('the page did not load the navigation library', error, errorSize); return 0; }
    var R = curbNav.R();
    var s = HEAPF32.subarray(settings >> 2, (settings >> 2) + 12);
    var positions = Array.from(HEAPF32.subarray(verts >> 2, (verts >> 2) + nverts * 3));
    var indices = Array.from(HEAP32.subarray(tris >> 2, (tris >> 2) + ntris * 3));
    var cs = s[0], ch = s[1];
    var result;
    try {
      result = nav.generateSoloNavMesh(positions, indices, {
        cs: cs, ch: ch, walkableSlopeAngle: s[5],
        walkableHeight: Math.ceil(s[3] / ch - 1e-3), walkableClimb: Math.floor(s[4] / ch + 1e-3),
        // The generator squares the region sizes and scales the detail settings by the cell size.
        walkableRadius: Math.ceil(s[2] / cs - 1e-3), minRegionArea: Math.sqrt(s[6]), mergeRegionArea: Math.sqrt(s[7]),
        maxEdgeLen: s[8], maxSimplificationError: 1.3, maxVertsPerPoly: 6,
        detailSampleDist: 6, detailSampleMaxError: 1,
      });
    } catch (e) {
      result = { success: false, error: String(e) };
    }
    if (!result.success) { stringToUTF8(result.error || 'Recast could not build the mesh', error, errorSize); return 0; }
    var query = new R.NavMeshQuery();
    if (curbNav.failed(query.init(result.navMesh.raw, s[11]))) {
      stringToUTF8('Detour could not make a query', error, errorSize);
      return 0;
    }
    var crowd = new R.dtCrowd();
    if (!crowd.init(s[9], s[10], result.navMesh.raw.getNavMesh())) {
      stringToUTF8('Detour could not make a crowd', error, errorSize);
      return 0;
    }
    var avoidance = crowd.getObstacleAvoidanceParams(0);
    avoidance.velBias = 0.5;
    avoidance.adaptiveDivs = 7;
    avoidance.adaptiveRings = 3;
    avoidance.adaptiveDepth = 3;
    crowd.setObstacleAvoidanceParams(0, avoidance);
    var filter = new R.dtQueryFilter();
    filter.setIncludeFlags(1);
    filter.setExcludeFlags(0);
    var id = curbNav.next++;
    curbNav.surfaces[id] = { navMesh: result.navMesh, query: query, crowd: crowd, filter: filter,
                             params: new R.dtCrowdAgentParams(), debug: new R.dtCrowdAgentDebugInfo() };
    return id;
  },

  curbside_nav_free__deps: ['$curbNav'],
  curbside_nav_free: function (id) {
    var s = curbNav.surfaces[id];
    if (!s) return;
    delete curbNav.surfaces[id];
    var R = curbNav.R();
    R.destroy(s.crowd); R.destroy(s.query); R.destroy(s.filter); R.destroy(s.params); R.destroy(s.debug);
    s.navMesh.destroy();
  },

  curbside_nav_nearest__deps: ['$curbNav'],
  curbside_nav_nearest: function (id, point, ext, out) {
    var found = curbNav.nearest(curbNav.surfaces[id], curbNav.v3(point), curbNav.v3(ext));
    if (!found) return 0;
    curbNav.put3(out, found.point);
    return found.ref;
  },

  curbside_nav_path__deps: ['$curbNav'],
  curbside_nav_path: function (id, from, to, ext, out, max, complete) {
    var r = curbNav.straight(curbNav.surfaces[id], curbNav.v3(from), curbNav.v3(to), curbNav.v3(ext));
    HEAP32[complete >> 2] = r && r.complete ? 1 : 0;
    if (!r) return -1;
    var n = Math.min(r.corners.length, max);
    for (var i = 0; i < n; i++) curbNav.put3(out + i * 12, r.corners[i]);
    return n;
  },

  curbside_nav_move_along__deps: ['$curbNav'],
  curbside_nav_move_along: function (id, from, to, ext, out) {
    var s = curbNav.surfaces[id], start = curbNav.nearest(s, curbNav.v3(from), curbNav.v3(ext));
    if (!start) return 0;
    var t = curbNav.tmp();
    if (curbNav.failed(s.query.moveAlongSurface(start.ref, start.point, curbNav.v3(to), s.filter, t.point, t.visited, 16)))
      return 0;
    curbNav.put3(out, [t.point.x, t.point.y, t.point.z]);
    return 1;
  },

  $curbParams__deps: ['$curbNav'],
  $curbParams: function (s, params, flags) {
    var p = s.params, i = params >> 2;
    p.radius = HEAPF32[i]; p.height = HEAPF32[i + 1]; p.maxAcceleration = HEAPF32[i + 2];
    p.maxSpeed = HEAPF32[i + 3]; p.collisionQueryRange = HEAPF32[i + 4]; p.pathOptimizationRange = HEAPF32[i + 5];
    p.separationWeight = HEAPF32[i + 6]; p.updateFlags = flags; p.obstacleAvoidanceType = 0; p.queryFilterType = 0;
    return p;
  },

  curbside_nav_add_agent__deps: ['$curbNav', '$curbParams'],
  curbside_nav_add_agent: function (id, pos, params, flags) {
    var s = curbNav.surfaces[id];
    return s.crowd.addAgent(curbNav.v3(pos), curbParams(s, params, flags));
  },

  curbside_nav_agent_params__deps: ['$curbNav', '$curbParams'],
  curbside_nav_agent_params: function (id, index, params, flags) {
    var s = curbNav.surfaces[id];
    s.crowd.updateAgentParameters(index, curbParams(s, params, flags));
  },

  curbside_nav_remove_agent__deps: ['$curbNav'],
  curbside_nav_remove_agent: function (id, index) { curbNav.surfaces[id].crowd.removeAgent(index); },

  curbside_nav_request_target__deps: ['$curbNav'],
  curbside_nav_request_target: function (id, index, ref, pos) {
    return curbNav.surfaces[id].crowd.requestMoveTarget(index, ref >>> 0, curbNav.v3(pos)) ? 1 : 0;
  },

  curbside_nav_request_velocity__deps: ['$curbNav'],
  curbside_nav_request_velocity: function (id, index, velocity) {
    curbNav.surfaces[id].crowd.requestMoveVelocity(index, curbNav.v3(velocity));
  },

  // out: npos[3], vel[3], targetPos[3], state, targetState, targetReplan, neighbours
  curbside_nav_agent_read__deps: ['$curbNav'],
  curbside_nav_agent_read: function (id, index, out) {
    var a = curbNav.surfaces[id].crowd.getAgent(index), i = out >> 2;
    for (var k = 0; k < 3; k++) {
      HEAPF32[i + k] = a.get_npos(k);
      HEAPF32[i + 3 + k] = a.get_vel(k);
      HEAPF32[i + 6 + k] = a.get_targetPos(k);
    }
    HEAPF32[i + 9] = a.state;
    HEAPF32[i + 10] = a.targetState;
    HEAPF32[i + 11] = a.targetReplan ? 1 : 0;
    HEAPF32[i + 12] = a.nneis;
  },

  // Sets the position and the velocity, each when given (all three of the agent's velocities with `every`).
  curbside_nav_agent_write__deps: ['$curbNav'],
  curbside_nav_agent_write: function (id, index, position, velocity, every) {
    var a = curbNav.surfaces[id].crowd.getEditableAgent(index);
    var v = velocity ? curbNav.v3(velocity) : null, p = position ? curbNav.v3(position) : null;
    for (var k = 0; k < 3; k++) {
      if (v) a.set_vel(k, v[k]);
      if (v && every) { a.set_nvel(k, v[k]); a.set_dvel(k, v[k]); }
      if (p) a.set_npos(k, p[k]);
    }
  },

  curbside_nav_update__deps: ['$curbNav'],
  curbside_nav_update: function (id, dt) {
    var s = curbNav.surfaces[id];
    s.crowd.update(dt, null);
  },

  // SDL's audio needs these two at link time; naming them here pulls them in.
  curbside_sdl_audio__deps: ['$autoResumeAudioContext', '$dynCall'],
  curbside_sdl_audio: function () {},
});

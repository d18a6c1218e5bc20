// The animated backdrop behind the page (a warm mesh gradient drawn by a small fragment shader into a
// low-resolution canvas) and the beads of sunlight thrown out of switches. app.js drives both from its
// frame loop and hands `ring` and `burst` to the feature scripts through window.AP.
(() => {
  'use strict';

  const still = !!(window.matchMedia && window.matchMedia('(prefers-reduced-motion: reduce)').matches);
  const cv = document.getElementById('mesh');
  const bc = document.getElementById('beads');

  // Shared with app.js: energy and its target, the fade-in, the ripple's age.
  const st = {
    E: 0.68,        // energy: 1 while the companion runs, 0.68 otherwise (follows goal)
    goal: 0.68,
    BL: 0,          // fade-in, 0 before the page enters
    mt: 4,          // mesh clock
    pt: [0.7, 0.4], // pointer target, fractions of the window, y from the bottom
    ptr: [0.7, 0.4],
    rip: [0.7, 0.5, 9],
    gl: null,       // null: the static gradient stands in
    draws: 0,
  };

  const VS = 'attribute vec2 a;void main(){gl_Position=vec4(a,0.,1.);}';
  const FS = `precision mediump float;
uniform vec2 r;uniform vec2 m;uniform vec3 k;uniform float t;uniform float e;uniform float bl;
float b(vec2 p,vec2 c,float s){vec2 d=p-c;return exp(-dot(d,d)/(s*s));}
vec3 lay(vec3 col,vec2 p,vec2 C,vec3 c,float a,vec2 q,float s,float dl){
  float g=smoothstep(dl,dl+.62,bl);
  float f=g+.1*sin(3.14159265*g);
  return mix(col,c,a*smoothstep(0.,.3,f)*b(p,mix(C,q,f),s*(.55+.45*f)));
}
void main(){
  vec2 u=gl_FragCoord.xy/r;float A=r.x/r.y;vec2 p=vec2(u.x*A,u.y);vec2 C=vec2(.5*A,.5);vec2 p0=p;
  p+=bl*(.09*vec2(sin(3.1*p.y+.5*t),cos(2.7*p.x-.42*t))+.04*vec2(sin(6.*p.y+.8*t),cos(5.3*p.x+.6*t)));
  vec2 rp=vec2(k.x*A,k.y);float d=length(p-rp);float w=1.5*k.z;
  float rg=exp(-pow((d-w)/.16,2.))*exp(-1.7*k.z);
  p+=.1*rg*normalize(p-(rp+.0001));
  vec3 snow=vec3(1.,.985,.955);vec3 cream=vec3(1.,.905,.775);vec3 peach=vec3(1.,.74,.45);vec3 sun=vec3(.97,.53,.2);
  float o=.06+.05*e;
  vec3 col=cream;
  col=lay(col,p,C,snow,1.,vec2((.18+o*sin(.3*t))*A,.86+o*cos(.26*t)),.52,0.);
  col=lay(col,p,C,peach,.95,vec2((.08+o*cos(.22*t))*A,.08+o*sin(.31*t)),.46,.1);
  col=lay(col,p,C,sun,.95,vec2((.98+o*sin(.27*t+1.))*A,.16+o*cos(.2*t)),.5,.05);
  col=lay(col,p,C,peach,.75,vec2((.8+o*cos(.33*t))*A,.8+o*sin(.24*t)),.36,.15);
  col=lay(col,p,C,snow,.85,vec2((.52+o*sin(.2*t+2.))*A,.42+o*cos(.29*t)),.3,.22);
  float cw=1.-smoothstep(0.,.7,bl);float dc=length(p0-C);
  vec3 core=mix(mix(cream,peach,exp(-dc*dc/.3844)),sun,.55*exp(-dc*dc/.09));
  col=mix(col,core,cw);
  col=mix(col,snow,.34*e*bl*b(p,vec2(m.x*A,m.y),.22));
  col=mix(col,vec3(1.,.95,.84),.9*rg);
  float g=dot(col,vec3(.3,.59,.11));
  vec3 q=mix(vec3(g),vec3(.885,.862,.832)*(.45+.6*g),.82);
  col=mix(q,col,mix(1.,e,smoothstep(.3,1.,bl)));
  col+=(fract(sin(dot(gl_FragCoord.xy,vec2(12.9898,78.233)))*43758.5453)-.5)*.012*bl;
  gl_FragColor=vec4(col,1.);
}`;

  // The shader, its triangle and its uniforms; nothing when WebGL or the link fails.
  const setUp = () => {
    let gl = null;
    try { gl = cv.getContext('webgl', { antialias: false, alpha: false, depth: false, stencil: false }); } catch (_) { gl = null; }
    if (!gl) return null;
    const sh = (type, src) => { const s = gl.createShader(type); gl.shaderSource(s, src); gl.compileShader(s); return s; };
    const pr = gl.createProgram();
    gl.attachShader(pr, sh(gl.VERTEX_SHADER, VS));
    gl.attachShader(pr, sh(gl.FRAGMENT_SHADER, FS));
    gl.linkProgram(pr);
    if (!gl.getProgramParameter(pr, gl.LINK_STATUS)) return null;
    gl.useProgram(pr);
    const buf = gl.createBuffer();
    gl.bindBuffer(gl.ARRAY_BUFFER, buf);
    gl.bufferData(gl.ARRAY_BUFFER, new Float32Array([-1, -1, 3, -1, -1, 3]), gl.STATIC_DRAW);
    const at = gl.getAttribLocation(pr, 'a');
    gl.enableVertexAttribArray(at);
    gl.vertexAttribPointer(at, 2, gl.FLOAT, false, 0, 0);
    const u = {};
    for (const n of ['r', 'm', 'k', 't', 'e', 'bl']) u[n] = gl.getUniformLocation(pr, n);
    return { gl, u };
  };

  // One frame: advance by dt seconds and draw.
  const mesh = (dt) => {
    st.draws++;
    cv.classList.add('drawn');
    if (!st.gl) {
      cv.style.background = 'linear-gradient(130deg, #fff8ea, #ffd9ab 55%, #f39a52)';
      cv.style.filter = `saturate(${0.15 + st.E * 0.85})`;
      return;
    }
    st.mt += dt * (0.07 + st.E * 0.36);
    st.rip[2] += dt;
    const f = Math.min(1, dt * 3);
    st.ptr[0] += (st.pt[0] - st.ptr[0]) * f;
    st.ptr[1] += (st.pt[1] - st.ptr[1]) * f;
    const { gl, u } = st.gl;
    gl.viewport(0, 0, cv.width, cv.height);
    gl.uniform2f(u.r, cv.width, cv.height);
    gl.uniform2f(u.m, st.ptr[0], st.ptr[1]);
    gl.uniform3f(u.k, st.rip[0], st.rip[1], st.rip[2]);
    gl.uniform1f(u.t, st.mt);
    gl.uniform1f(u.e, st.E);
    gl.uniform1f(u.bl, st.BL);
    gl.drawArrays(gl.TRIANGLES, 0, 3);
  };

  // The drawing buffer follows the window: about a third of its size, at least 200 x 160.
  const size = () => {
    cv.width = Math.max(200, Math.round(window.innerWidth * 0.34));
    cv.height = Math.max(160, Math.round(window.innerHeight * 0.34));
    if (still) mesh(0);
  };

  // A ripple 40 px left of the element's right edge, at its vertical centre.
  const ring = (el) => {
    if (!el) return;
    const r = el.getBoundingClientRect();
    st.rip = [(r.right - 40) / window.innerWidth, 1 - (r.top + r.height / 2) / window.innerHeight, 0];
  };

  // The fade-in when the page enters: BL rises to 1 over 1400 ms, a frame drawn with dt 0 each time.
  const fadeIn = () => {
    if (still) {
      st.BL = 1;
      mesh(0);
      return;
    }
    const t0 = performance.now();
    const step = () => {
      const x = Math.min(1, (performance.now() - t0) / 1400);
      st.BL = x < 1 ? 1 - Math.pow(1 - x, 2.6) : 1;
      mesh(0);
      if (x < 1) requestAnimationFrame(step);
    };
    st.BL = 0;
    step();
  };

  // The sun's colour at t in 0..1, the stops of the sun logo.
  const STOPS = [[0, [255, 243, 220]], [0.36, [255, 194, 124]], [0.74, [242, 133, 58]], [1, [217, 96, 31]]];
  const gradc = (t) => {
    t = Math.min(1, Math.max(0, Number(t) || 0));
    let i = 0;
    while (i < STOPS.length - 2 && t > STOPS[i + 1][0]) i++;
    const [a, ca] = STOPS[i];
    const [b, cb] = STOPS[i + 1];
    const f = (t - a) / (b - a);
    return ca.map((c, j) => Math.round(c + (cb[j] - c) * f));
  };

  // Beads of sunlight out of the element's centre.
  let beads = [];
  let bx = null;
  const burst = (el, n = 26) => {
    if (still || !el) return;
    if (!beads.length) {
      bc.width = window.innerWidth;
      bc.height = window.innerHeight;
      bc.hidden = false;
      bx = bc.getContext('2d');
    }
    if (!bx) return;
    const r = el.getBoundingClientRect();
    const x = r.left + r.width / 2;
    const y = r.top + r.height / 2;
    for (let i = 0; i < n; i++) {
      const a = Math.random() * Math.PI * 2;
      const v = 120 + Math.random() * 260;
      beads.push({
        x, y, vx: Math.cos(a) * v, vy: Math.sin(a) * v - 140, r: 3 + Math.random() * 5, l: 1,
        c: gradc(0.15 + 0.8 * Math.random()),
      });
    }
  };
  const beads2 = (dt) => {
    if (!beads.length) return;
    bx.clearRect(0, 0, bc.width, bc.height);
    for (const b of beads) b.l -= 1.25 * dt;
    beads = beads.filter((b) => b.l > 0);
    for (const b of beads) {
      b.vy += 520 * dt;
      b.vx *= 0.985;
      b.x += b.vx * dt;
      b.y += b.vy * dt;
      bx.globalAlpha = Math.min(1, 2 * b.l);
      bx.fillStyle = `rgb(${b.c[0]},${b.c[1]},${b.c[2]})`;
      bx.beginPath();
      bx.arc(b.x, b.y, b.r * Math.min(1, 1.6 * b.l), 0, Math.PI * 2);
      bx.fill();
    }
    bx.globalAlpha = 1;
    if (!beads.length) {
      bx.clearRect(0, 0, bc.width, bc.height);
      bc.hidden = true;
    }
  };

  // The pointer, anywhere in the window; the glass panel's highlight follows it.
  const panel = document.getElementById('panel');
  window.addEventListener('pointermove', (e) => {
    st.pt = [e.clientX / window.innerWidth, 1 - e.clientY / window.innerHeight];
    if (panel) {
      const r = panel.getBoundingClientRect();
      panel.style.setProperty('--mx', `${e.clientX - r.left}px`);
      panel.style.setProperty('--my', `${e.clientY - r.top}px`);
    }
  }, { passive: true });

  st.gl = setUp();
  size();
  window.addEventListener('resize', size);

  // Something in the backdrop moves faster than its slow drift: the energy on its way to its target,
  // or the glow still catching up with the pointer (in fractions of the window).
  const lively = () => Math.abs(st.goal - st.E) > 0.004
    || Math.abs(st.pt[0] - st.ptr[0]) + Math.abs(st.pt[1] - st.ptr[1]) > 0.004;

  window.ART = { st, still, mesh, size, ring, fadeIn, burst, beads2, gradc, lively, beadCount: () => beads.length };
})();
